// Telling the encoding of a book from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "encoding/source_encoding.hpp"

namespace filefg {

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

// Whether a book is UTF-16, from its first bytes alone, as the detector tells it (a
// byte-order mark, or zero bytes in every other place): utf16le or utf16be with the length
// of the mark, or `automatic` for any other book.
Detection detect_utf16(std::string_view first_bytes);

}  // namespace filefg
