// The encodings a book may come in: telling them apart, and reading a book block by block
// into the engine's text (platform/gb18030.hpp), whatever the blocks' boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "source/util_utf8.hpp"

namespace filefg {

enum class SourceEncoding { automatic, gbk, gb18030, big5, utf8, utf16le, utf16be };

// The name the user sees and types: "GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE",
// "UTF-16BE"; "auto" for automatic.
std::string_view encoding_name(SourceEncoding e) noexcept;

// The encoding a name stands for, ASCII case ignored ("auto", "gbk", "gb18030", "big5",
// "utf-8" or "utf8", "utf-16le", "utf-16be"); nothing for any other name.
std::optional<SourceEncoding> parse_source_encoding(std::string_view name) noexcept;

// The length of the byte-order mark the text of this encoding begins with, 0 when none.
std::size_t bom_length(SourceEncoding e, std::string_view head) noexcept;

// What the detector found.
struct Detection {
  SourceEncoding encoding = SourceEncoding::utf8;
  std::size_t bom = 0;  // bytes of the byte-order mark to skip
};

// Tells the encoding of a book from its bytes, fed in order in blocks of any size:
// 1. a byte-order mark decides (UTF-8, UTF-16 LE, UTF-16 BE);
// 2. otherwise text that is UTF-8 is UTF-8, and so is text that is UTF-8 but for a few
//    malformed bytes (at most one for every 64 characters of more than one byte);
// 3. otherwise its first megabyte decides between GB18030 (when it holds four-byte
//    characters), GBK and Big5: by which reading has fewer malformed pairs and more of the
//    most common Chinese characters.
// Text without a byte-order mark whose every other byte is zero is read as UTF-16.
class EncodingDetector {
 public:
  void feed(std::string_view block);
  Detection result() const;
  // True once more bytes cannot change the answer.
  bool decided() const noexcept { return bom_decided_ || (!utf8_possible() && sampled_full()); }

 private:
  bool utf8_possible() const noexcept;
  // Counts the characters that begin in the first `upto` bytes of text (reading on to its
  // end for the last one) as multi-byte or malformed; gives the bytes they take.
  std::size_t count_characters(std::string_view text, std::size_t upto);
  bool sampled_full() const noexcept { return sample_.size() >= kSample; }

  static constexpr std::size_t kSample = 1 << 20;
  std::string sample_;  // the first bytes, for the legacy code pages
  bool started_ = false;
  bool bom_decided_ = false;
  Detection bom_{};
  // The UTF-8 reading, carried across blocks.
  std::string carry_;
  std::size_t multibyte_ = 0;
  std::size_t bad_ = 0;
  bool given_up_ = false;
};

// Detects the encoding of a whole book held in memory.
Detection detect_encoding(std::string_view bytes);

// Whether a book is UTF-16, from its first bytes alone, as the detector tells it (a
// byte-order mark, or zero bytes in every other place): utf16le or utf16be with the length
// of the mark, or `automatic` for any other book.
Detection detect_utf16(std::string_view first_bytes);

// Reads a book of a known encoding block by block into the engine's text. A character cut
// by the end of a block is completed by the next block; finish() ends the book (a
// character still cut off there is malformed). Malformed bytes become U+FFFD, one for each
// byte that begins no character (a UTF-16 code unit for UTF-16); zero bytes are kept. A
// GBK book is handed on byte for byte.
class SourceDecoder {
 public:
  // bom: bytes of a byte-order mark at the very start, to be skipped.
  explicit SourceDecoder(SourceEncoding encoding, std::size_t bom = 0);

  // Appends the engine text of block to out.
  void feed(std::string_view block, std::string& out);
  void finish(std::string& out);

  SourceEncoding encoding() const noexcept { return encoding_; }
  std::size_t bad_bytes() const noexcept { return counts_.bad; }
  std::size_t zero_bytes() const noexcept { return counts_.zeros; }
  // Offset in the whole output of the first U+FFFD made from a malformed byte; npos when
  // there is none.
  std::uint64_t first_bad_offset() const noexcept { return first_bad_; }

 private:
  // Converts what can be converted of [p, p + n); gives the bytes taken.
  std::size_t convert(const char* p, std::size_t n, bool final, std::string& out);
  void note_bad(std::size_t at_in_out, std::size_t out_start);

  SourceEncoding encoding_;
  std::size_t skip_;  // byte-order mark still to skip
  std::string carry_;
  DecodeCounts counts_;
  std::uint64_t emitted_ = 0;  // output bytes of earlier calls
  std::uint64_t first_bad_ = static_cast<std::uint64_t>(-1);
  std::unique_ptr<unsigned char[]> scratch_;  // where Big5 and UTF-16 are decoded to first
};

}  // namespace filefg
