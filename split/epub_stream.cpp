// The pieces into the EPUB builder: the contents' nesting from the pieces' folders, the
// heading lines found again, the archive buffered into whole-megabyte writes.
#include "split/epub_stream.hpp"

#include <algorithm>

#include "encoding/paths.hpp"
#include "heading/numbering.hpp"
#include "split/file_names.hpp"
#include "split/names.hpp"

namespace filefg {

namespace {
constexpr std::size_t kWriteBuffer = 1u << 20;
}  // namespace

// The archive's bytes into the held file, in whole megabytes.
class EpubStream::FileSink final : public ByteSink {
 public:
  explicit FileSink(FileHold& out) : out_(out) { buffer_.reserve(kWriteBuffer); }
  std::error_code write(std::string_view bytes) override {
    if (failed_) return failed_;
    if (buffer_.size() + bytes.size() < kWriteBuffer) {
      buffer_ += bytes;
      return {};
    }
    if (!buffer_.empty()) {
      const std::size_t room = kWriteBuffer - buffer_.size();
      buffer_.append(bytes.substr(0, room));
      bytes.remove_prefix(room);
      if (std::error_code ec = out(buffer_)) return ec;
      buffer_.clear();
    }
    // Whole megabytes straight from the caller's bytes; the rest waits in the buffer.
    while (bytes.size() >= kWriteBuffer) {
      if (std::error_code ec = out(bytes.substr(0, kWriteBuffer))) return ec;
      bytes.remove_prefix(kWriteBuffer);
    }
    buffer_ += bytes;
    return {};
  }
  std::uint64_t position() const override { return written_ + buffer_.size(); }
  std::error_code flush() {
    std::error_code ec = out(buffer_);
    buffer_.clear();
    return ec;
  }

 private:
  std::error_code out(std::string_view bytes) {
    if (failed_) return failed_;
    failed_ = out_.write(bytes);
    if (!failed_) written_ += bytes.size();
    return failed_;
  }

  FileHold& out_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  std::error_code failed_;
};

EpubStream::EpubStream(FileHold& out, std::string shown, std::string book_name,
                       const EpubOptions& options)
    : shown_(std::move(shown)), book_name_(std::move(book_name)) {
  sink_ = std::make_unique<FileSink>(out);
  builder_ = std::make_unique<EpubBuilder>(*sink_, options);
}

EpubStream::~EpubStream() = default;

WriteResult EpubStream::result() const {
  WriteResult r;
  r.target = shown_;
  if (!builder_->ok()) {
    r.ok = false;
    r.code = builder_->error();
    r.error = error_text(r.code);
  }
  return r;
}

std::string EpubStream::cleaned(std::string_view line) {
  // As the run reads a heading: the bytes that can reach the name, "?" and zero bytes as
  // blanks, then cleaned.
  std::string t(line.substr(0, name_reach(line)));
  for (char& c : t)
    if (c == '?' || c == '\0') c = ' ';
  std::string name = filetoright(t);
  if (names_nothing(name)) name.clear();
  return name;
}

WriteResult EpubStream::begin(const PieceHead& head) {
  if (finished_ || !builder_->ok()) return result();
  const std::string_view name = name_or_untitled(head.name);
  // The title: the preamble's name, or that of the text before the first heading (a first
  // piece of level 0 that is no table of contents), as a book without "////" has it.
  if ((head.preamble || (!begun_ && head.level == 0 && !head.contents)) &&
      !names_nothing(head.name))
    title_ = head.name;
  begun_ = true;

  // The entries of the piece's folders that are open already stay; the others close, and
  // the folders not yet entered open as entries of their own.
  const auto folder_line = [&](std::size_t k) {
    return k < head.folder_lines.size() ? head.folder_lines[k] : kNoLine;
  };
  std::size_t kept = 0;
  while (kept < open_.size() && kept < head.folders.size() &&
         open_[kept].holds(name_or_untitled(head.folders[kept]), folder_line(kept)))
    ++kept;
  open_.resize(kept);
  wanted_.clear();
  searched_ = 0;
  added_ = 0;
  first_line_ = head.first_line;
  for (std::size_t k = kept; k < head.folders.size(); ++k) {
    const std::string_view folder = name_or_untitled(head.folders[k]);
    builder_->group(static_cast<int>(k) + 1, folder, static_cast<int>(k));
    open_.push_back({std::string(folder), folder_line(k)});
    wanted_.push_back({std::string(folder), static_cast<int>(k) + 1, false});
  }
  const int level = head.preamble ? 0 : head.level;
  builder_->begin_section(level, name, static_cast<int>(head.folders.size()));
  // The piece's own heading line, once it is met among its lines; until then, not known.
  open_.push_back({std::string(name), kNoLine});
  if (!names_nothing(head.name)) wanted_.push_back({std::string(name), level, true});
  return result();
}

bool EpubStream::add(std::string_view line, bool) {
  bool heading = false;
  int level = -1;
  const std::size_t at = first_line_ + added_++;
  if (!wanted_.empty() && searched_ < kHeadingSearch && !line.empty()) {
    ++searched_;
    const std::string c = cleaned(line);
    for (std::size_t k = 0; !c.empty() && k < wanted_.size(); ++k) {
      // With the numbering on, the run's name has the number in digits.
      if (c != wanted_[k].name && bhtonum(c) != wanted_[k].name) continue;
      if (wanted_[k].own) open_.back().line = at;
      heading = true;
      level = std::max(wanted_[k].level, 1);
      wanted_.erase(wanted_.begin(), wanted_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      break;
    }
  }
  return builder_->line(line, heading, level);
}

WriteResult EpubStream::end() {
  if (builder_->end_section()) ++pieces_done_;
  return result();
}

WriteResult EpubStream::finish() {
  if (finished_) return final_;
  finished_ = true;
  const std::string& title = title_.empty() ? book_name_ : title_;
  if (builder_->finish(EpubMetadata{title, {}})) {
    if (std::error_code ec = sink_->flush()) {
      final_.ok = false;
      final_.target = shown_;
      final_.code = ec;
      final_.error = error_text(ec);
      return final_;
    }
  }
  final_ = result();
  return final_;
}

}  // namespace filefg
