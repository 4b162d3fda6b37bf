// The platform's own converters for the legacy code pages a book may come in: iconv on
// POSIX, MultiByteToWideChar with code pages 936, 950 and 54936 on Windows. They are asked
// only while the program builds its own tables (once per process, and only the tables a
// run needs), so both platforms give the same tables; a table is asked for a row of pairs
// at a time, which on POSIX is one iconv call instead of 191.
#pragma once

#include <cstddef>

namespace filefg {

enum class LegacyCodePage {
  gbk,      // code page 936
  big5,     // code page 950
  gb18030,  // code page 54936
};

class PlatformDecoder {
 public:
  explicit PlatformDecoder(LegacyCodePage page);
  ~PlatformDecoder();
  PlatformDecoder(const PlatformDecoder&) = delete;
  PlatformDecoder& operator=(const PlatformDecoder&) = delete;

  // False when the platform has no converter for the code page; decode then answers 0.
  bool ok() const noexcept { return ok_; }
  // The code page it reads.
  LegacyCodePage page() const noexcept { return page_; }

  // The code point of the one character that the bytes [p, p + n) form; 0 when they are
  // not exactly one character of the code page.
  char32_t decode(const char* p, std::size_t n) noexcept;

  // The pairs lead, 40 .. lead, FE: out[trail - 0x40] = decode of the pair lead, trail, for
  // each of the 191 trail bytes.
  static constexpr unsigned kRowTrails = 0xFE - 0x40 + 1;
  void decode_row(unsigned char lead, char32_t* out) noexcept;

 private:
  LegacyCodePage page_;
  void* handle_ = nullptr;  // the iconv descriptor on POSIX
  bool ok_ = false;
};

}  // namespace filefg
