// Where a book's lines lie, for the preview: the characters of every line (so that a piece's
// size follows at once when a heading is added, left out or moved) and the file offset of
// every 64th line (so that the text around a heading is read on demand, a few lines, never
// the whole book). Made in one pass over the book's blocks; 4 bytes a line and 8 bytes per
// 64 lines are kept, never the text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "encoding/source_encoding.hpp"
#include "platform/fs.hpp"

namespace filefg::window {

class BookIndex {
 public:
  // Reads the book at `source` in `encoding` (automatic: detected as the run detects it).
  // Stops early, giving an index that is not ok(), when *cancel becomes true.
  static std::shared_ptr<const BookIndex> build(const std::filesystem::path& source, FileSystem& fs,
                                                SourceEncoding encoding = SourceEncoding::automatic,
                                                const std::atomic<bool>* cancel = nullptr);

  bool ok() const { return ok_; }
  std::size_t lines() const { return char_start_.empty() ? 0 : char_start_.size() - 1; }
  SourceEncoding encoding() const { return encoding_; }
  // The characters of lines [first, end), their line breaks not counted.
  std::uint64_t chars(std::size_t first, std::size_t end) const;
  // Lines [first, first + count) of the book as they stand now, engine text, each cut after
  // max_bytes (on a character boundary). Fewer at the end of the book or when the file can
  // no longer be read.
  std::vector<std::string> read_lines(std::size_t first, std::size_t count,
                                      std::size_t max_bytes = 4096) const;

  static constexpr std::size_t kStride = 64;  // lines between two offsets kept

 private:
  bool ok_ = false;
  std::filesystem::path source_;
  FileSystem* fs_ = nullptr;
  SourceEncoding encoding_ = SourceEncoding::gbk;
  // The characters before each line, modulo 2^32 (a difference of two is exact for any
  // range of fewer than 2^32 characters); one more entry than lines.
  std::vector<std::uint32_t> char_start_;
  std::vector<std::uint64_t> offset_;  // file offset of line k * kStride
};

}  // namespace filefg::window
