// The platform's own converters for the legacy code pages a book may come in: iconv on
// POSIX, MultiByteToWideChar with code pages 936, 950 and 54936 on Windows. They are asked
// one character at a time, only while the program builds its own tables (once per
// process), so how fast they are does not matter and both platforms give the same tables.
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

  // The code point of the one character that the bytes [p, p + n) form; 0 when they are
  // not exactly one character of the code page.
  char32_t decode(const char* p, std::size_t n) noexcept;

 private:
  LegacyCodePage page_;
  void* handle_ = nullptr;  // the iconv descriptor on POSIX
  bool ok_ = false;
};

}  // namespace filefg
