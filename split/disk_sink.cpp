// Writing pieces below the output folder.
#include "split/disk_sink.hpp"

#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "split/file_names.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {
constexpr std::size_t kKeptBuffer = 4u << 20;

// The last character boundary of text at or before n (n < text.size()), so that a cut
// never halves a character; n itself when the first character is longer than n.
std::size_t character_cut(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  while (true) {
    const std::size_t next = at + char_len(text, at);
    if (next > n) return at > 0 ? at : n;
    at = next;
  }
}
// A streamed piece's bytes go out whenever this much has gathered.
constexpr std::size_t kWriteBuffer = 1u << 20;
}  // namespace

namespace detail {

void NameSet::insert(View name) {
  if (contains(name)) return;
  Char* at;
  if (name.size() > kChunk / 4) {
    // A long name gets storage of its own, so the shared chunks stay well used.
    big_.push_back(std::make_unique<Char[]>(name.size()));
    at = big_.back().get();
  } else {
    if (kChunk - used_ < name.size()) {
      chunks_.push_back(std::make_unique<Char[]>(kChunk));
      used_ = 0;
    }
    at = chunks_.back().get() + used_;
    used_ += name.size();
  }
  std::copy(name.begin(), name.end(), at);
  set_.insert(View(at, name.size()));
}

}  // namespace detail

DiskSink::DiskSink(FileSystem& fs, std::filesystem::path root,
                   const std::filesystem::path& shown_root, OutputEncoding encoding,
                   WriteThread thread)
    : fs_(fs),
      encoding_(encoding),
      root_(std::move(root)),
      root_cp936_(cp936_path(shown_root.empty() ? root_ : shown_root)) {
  if (thread == WriteThread::background) background_ = std::make_unique<BackgroundWriter>(fs_);
}

// Paths are joined as strings and parsed once: appending to a path object with += keeps
// its old parse in some standard libraries.
void DiskSink::enter_folder(const PieceHead& piece) {
  last_folder_native_.clear();
  last_folder_shown_.clear();
  last_folder_plain_ = true;
  for (std::size_t k = 0; k < piece.folders.size(); ++k) {
    const std::string portable = portable_name(piece.folders[k]);
    const std::string_view name = name_or_untitled(portable);
    const NativeString base = native_path(name).native();
    NativeString native = base;
    bool cut = fit_name(native, 0);
    std::string tail;  // " (n)" of a name another heading's folder holds already
    if (k < piece.folder_lines.size()) {
      // A folder belongs to the heading that named it first; another heading of the same
      // name (two volumes both called 通则) gets the first free " (n)", as a file would.
      const std::size_t line = piece.folder_lines[k];
      for (unsigned n = 2;; ++n) {
        const auto [it, fresh] = folder_owner_.try_emplace(last_folder_native_ + native, line);
        if (fresh || it->second == line) break;
        tail = " (" + std::to_string(n) + ")";
        const NativeString native_tail = native_path(tail).native();
        native = base;
        cut = fit_name(native, native_tail.size());
        native += native_tail;
      }
    }
    last_folder_plain_ = last_folder_plain_ && is_plain_component(native);
    last_folder_native_ += native;
    last_folder_native_ += std::filesystem::path::preferred_separator;
    last_folder_shown_ +=
        cut ? cp936_path(std::filesystem::path(native)) : std::string(name) + tail;
    last_folder_shown_ += kSeparator;
  }
  if (!last_folder_native_.empty() && last_folder_plain_) {
    std::filesystem::path dir(root_.native() + last_folder_native_);
    // Made here even when a thread writes the files: before any file that goes in it is
    // handed over, and beside the writes, which are the longer part of the work.
    if (folders_made_.insert(dir.native()).second) (void)fs_.create_dirs(dir);
  }
}

WriteResult DiskSink::begin(const PieceHead& piece) {
  buffer_.clear();
  created_ = false;
  preamble_ = piece.preamble;
  if (background_ && background_->failed()) {
    current_ = WriteResult{};
    fail_as_background();
    return current_;
  }
  // The folder names as given, each after its length and the line of its heading, so that
  // no two lists of folders read the same.
  std::string folder;
  for (std::size_t k = 0; k < piece.folders.size(); ++k) {
    const std::string& f = piece.folders[k];
    if (k < piece.folder_lines.size()) folder += std::to_string(piece.folder_lines[k]) + '@';
    folder += std::to_string(f.size());
    folder += ':';
    folder += f;
  }
  // Pieces come volume by volume: the folder of the piece before is usually this one's,
  // so its native form is kept rather than made again.
  if (folder != last_folder_) {
    last_folder_ = folder;
    enter_folder(piece);
  }

  // A name this run has written already gets the first free " (n)"; a file left over from
  // an earlier run is replaced as usual. Each form is shortened to fit on its own, so the
  // " (n)" and ".txt" always survive.
  static const NativeString kExt = native_path(".txt").native();
  const std::string portable = portable_name(piece.name);
  const std::string_view name = name_or_untitled(portable);
  const NativeString base = native_path(name).native();
  NativeString file = base;
  bool cut = fit_name(file, kExt.size());
  std::string tail;  // " (n)", code page 936 and ASCII alike
  NativeString native_tail;
  key_ = last_folder_native_ + file + kExt;
  if (written_.contains(key_)) {
    unsigned& n = next_copy_.try_emplace(key_, 2).first->second;
    do {
      tail = " (" + std::to_string(n++) + ")";
      native_tail = native_path(tail).native();
      file = base;
      cut = fit_name(file, native_tail.size() + kExt.size());
      key_ = last_folder_native_ + file + native_tail + kExt;
    } while (written_.contains(key_));
  }
  target_ = std::filesystem::path(root_.native() + key_);

  current_ = WriteResult{};
  current_.target = root_cp936_ + last_folder_shown_ +
                    (cut ? cp936_path(std::filesystem::path(file)) : std::string(name)) + tail +
                    ".txt";
  // The last line of defence behind the cleaning of names: nothing is written that could
  // land anywhere but in a file of its own below the root.
  if (!last_folder_plain_ || !is_plain_component(file + native_tail + kExt) ||
      !lies_below(root_.native(), target_.native())) {
    current_.ok = false;
    current_.error = error_text(std::make_error_code(std::errc::invalid_argument));
  }
  return current_;
}

bool DiskSink::fail(const std::error_code& ec) {
  current_.ok = false;
  current_.error = error_text(ec);
  current_.code = ec;
  return false;
}

WriteResult DiskSink::background_failure() const {
  const BackgroundWriter::Failure f = background_->failure();
  WriteResult r;
  r.ok = false;
  r.target = f.shown;
  r.error = error_text(f.ec);
  r.code = f.ec;
  return r;
}

bool DiskSink::fail_as_background() {
  current_ = background_failure();
  return false;
}

bool DiskSink::writer_idle() {
  if (!background_) return true;
  background_->wait();
  return !background_->failed() || fail_as_background();
}

bool DiskSink::flush(std::string_view more, bool ends) {
  if (!current_.ok) return false;
  if (background_) {
    if (background_->failed()) return fail_as_background();
    if (more.empty()) {
      // The buffer goes to the writer, and an emptied one of its own takes its place.
      std::string bytes = background_->spare();
      bytes.swap(buffer_);
      background_->write(target_, created_, std::move(bytes), current_.target, ends);
      created_ = true;
      return true;
    }
    // Bytes that stand in the caller's memory (a line larger than the buffer) are written
    // from there once the writer is done, rather than copied.
    if (!writer_idle()) return false;
  }
  std::error_code ec;
  if (!created_ && more.empty()) {
    ec = fs_.write_file(target_, buffer_);
  } else {
    if (!buffer_.empty() || !created_)
      ec = created_ ? fs_.append_file(target_, buffer_) : fs_.write_file(target_, buffer_);
    created_ = true;
    if (!ec && !more.empty()) ec = fs_.append_file(target_, more);
  }
  created_ = true;
  buffer_.clear();
  return ec ? fail(ec) : true;
}

void DiskSink::append_line(std::string_view line) {
  engine_to_utf8(line, buffer_);
  buffer_.append("\r\n", 2);
}

bool DiskSink::add(std::string_view line, bool crlf) {
  if (!current_.ok) return false;
  if (encoding_ == OutputEncoding::utf8) {
    // Converted into the buffer; a long line goes out in parts of the buffer's size, cut
    // between characters.
    while (line.size() > kWriteBuffer) {
      std::size_t n = kWriteBuffer;
      n = character_cut(line, n);
      engine_to_utf8(line.substr(0, n), buffer_);
      line.remove_prefix(n);
      if (!flush()) return false;
    }
    append_line(line);
    return buffer_.size() < kWriteBuffer || flush();
  }
  const std::string_view with_break(line.data(), line.size() + (crlf ? 2 : 0));
  if (line.size() >= kWriteBuffer) {
    // A line larger than the buffer goes out by itself, without a copy.
    if (!flush(with_break)) return false;
    return crlf || flush(std::string_view("\r\n", 2));
  }
  if (crlf) {
    buffer_.append(with_break);
  } else {
    buffer_.append(line);
    buffer_.append("\r\n", 2);
  }
  return buffer_.size() < kWriteBuffer || flush();
}

WriteResult DiskSink::end() {
  // The last bytes, or the empty file of a piece without any.
  if (current_.ok && (!buffer_.empty() || !created_))
    (void)flush({}, true);
  else if (current_.ok && background_)
    background_->end_piece();
  // The preamble is waited for: its failure ends the run before the body is begun.
  if (current_.ok && background_ && preamble_) background_->wait();
  if (current_.ok && background_ && background_->failed()) fail_as_background();
  // The buffer is kept from piece to piece, but not at the size of one giant piece.
  if (buffer_.capacity() > kKeptBuffer) std::string().swap(buffer_);
  if (current_.ok) {
    written_.insert(key_);
    std::string rel = utf8_path(std::filesystem::path(key_));
    for (char& c : rel)
      if (c == '\\') c = '/';
    written_list_ += rel;
    written_list_ += '\n';
    if (!background_) ++pieces_done_;
  }
  return current_;
}

WriteResult DiskSink::finish() {
  if (!background_) return {};
  background_->wait();
  return background_->failed() ? background_failure() : WriteResult{};
}

void DiskSink::cancel() {
  if (background_) background_->cancel();
}

std::size_t DiskSink::pieces_done() const {
  return background_ ? background_->pieces_done() : pieces_done_;
}

}  // namespace filefg
