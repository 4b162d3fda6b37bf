// Writing pieces below the output folder.
#include "split/disk_sink.hpp"

#include "text/lines.hpp"

namespace filefg {

namespace {
constexpr std::size_t kKeptBuffer = 4u << 20;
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

DiskSink::DiskSink(FileSystem& fs, std::filesystem::path root, std::string_view book)
    : fs_(fs), book_(book), root_(std::move(root)), root_cp936_(cp936_path(root_)) {}

std::string_view DiskSink::in_place(const Piece& piece) const {
  if (piece.lines.empty() || book_.empty()) return {};
  const char* const book_end = book_.data() + book_.size();
  const char* const first = piece.lines.front().data();
  if (first < book_.data() || first > book_end) return {};
  // A piece's lines follow each other in the book. Two lines exactly two bytes apart had a
  // CR LF between them (any other two-byte break holds an empty line), so only the break
  // after the last line needs reading: the text itself is not gone through again.
  const char* at = first;
  for (std::string_view line : piece.lines) {
    if (line.data() != at) return {};
    at += line.size() + 2;
  }
  if (at > book_end || at[-2] != '\r' || at[-1] != '\n') return {};
  return std::string_view(first, static_cast<std::size_t>(at - first));
}

// Paths are joined as strings and parsed once: appending to a path object with += keeps
// its old parse in some standard libraries.
std::filesystem::path DiskSink::below_root(std::string_view relative_cp936) const {
  return std::filesystem::path(root_.native() + native_path(relative_cp936).native());
}

WriteResult DiskSink::write(const Piece& piece) {
  std::string folder;  // relative to the root, code page 936, ending with a separator
  for (const std::string& f : piece.folders) {
    folder += f;
    folder += kSeparator;
  }
  // Pieces come volume by volume: the folder of the piece before is usually this one's,
  // so its native form is kept rather than made again.
  if (folder != last_folder_) {
    last_folder_ = folder;
    last_folder_native_ = native_path(folder).native();
    if (!folder.empty()) {
      std::filesystem::path dir(root_.native() + last_folder_native_);
      if (folders_made_.insert(dir.native()).second) (void)fs_.create_dirs(dir);
    }
  }

  // A name this run has written already gets the first free " (n)"; a file left over from
  // an earlier run is replaced as usual.
  std::string relative = folder + piece.name + ".txt";
  auto key = last_folder_native_ + native_path(piece.name + ".txt").native();
  if (written_.contains(key)) {
    unsigned& n = next_copy_.try_emplace(key, 2).first->second;
    do {
      const std::string name = piece.name + " (" + std::to_string(n++) + ").txt";
      relative = folder + name;
      key = last_folder_native_ + native_path(name).native();
    } while (written_.contains(key));
  }
  const std::filesystem::path target(root_.native() + key);

  WriteResult result;
  result.target = root_cp936_ + relative;
  std::string_view bytes = in_place(piece);
  if (bytes.empty() && !piece.lines.empty()) {
    buffer_.clear();
    append_joined(buffer_, piece.lines);
    bytes = buffer_;
  }
  const std::error_code ec = fs_.write_file(target, bytes);
  // The buffer is kept from piece to piece, but not at the size of one giant piece.
  if (buffer_.capacity() > kKeptBuffer) std::string().swap(buffer_);
  if (ec) {
    result.ok = false;
    result.error = ec.message();
    return result;
  }
  written_.insert(key);
  return result;
}

}  // namespace filefg
