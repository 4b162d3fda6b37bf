// Reading a book of a known encoding into the engine's text (encoding/engine_text.hpp),
// block by block, whatever the blocks' boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "encoding/engine_text.hpp"
#include "encoding/source_encoding.hpp"

namespace filefg {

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
