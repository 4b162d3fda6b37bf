// One character at a time through the platform's converter.
#include "platform/codepage.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace filefg {

#ifdef _WIN32

namespace {
UINT windows_code_page(LegacyCodePage page) {
  switch (page) {
    case LegacyCodePage::gbk:
      return 936;
    case LegacyCodePage::big5:
      return 950;
    case LegacyCodePage::gb18030:
      return 54936;
  }
  return 0;
}
}  // namespace

PlatformDecoder::PlatformDecoder(LegacyCodePage page) : page_(page) {
  ok_ = IsValidCodePage(windows_code_page(page)) != 0;
}

PlatformDecoder::~PlatformDecoder() = default;

char32_t PlatformDecoder::decode(const char* p, std::size_t n) noexcept {
  if (!ok_) return 0;
  wchar_t out[4];
  const int got = MultiByteToWideChar(windows_code_page(page_), MB_ERR_INVALID_CHARS, p,
                                      static_cast<int>(n), out, 4);
  if (got == 1) {
    const char32_t u = static_cast<char16_t>(out[0]);
    return (u >= 0xD800 && u <= 0xDFFF) ? 0 : u;
  }
  if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
  return 0;
}

#else

namespace {
// The names iconv knows the code page by, the Windows-compatible one first.
const char* const* iconv_names(LegacyCodePage page) {
  static const char* const gbk[] = {"CP936", "WINDOWS-936", "GBK", nullptr};
  static const char* const big5[] = {"CP950", "BIG5", nullptr};
  static const char* const gb18030[] = {"GB18030", nullptr};
  switch (page) {
    case LegacyCodePage::gbk:
      return gbk;
    case LegacyCodePage::big5:
      return big5;
    case LegacyCodePage::gb18030:
      return gb18030;
  }
  return gbk;
}
}  // namespace

PlatformDecoder::PlatformDecoder(LegacyCodePage page) : page_(page) {
  for (const char* const* name = iconv_names(page); *name; ++name) {
    iconv_t cd = iconv_open("UTF-32LE", *name);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      handle_ = cd;
      ok_ = true;
      return;
    }
  }
}

PlatformDecoder::~PlatformDecoder() {
  if (ok_) iconv_close(static_cast<iconv_t>(handle_));
}

char32_t PlatformDecoder::decode(const char* p, std::size_t n) noexcept {
  if (!ok_) return 0;
  auto cd = static_cast<iconv_t>(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[16];
  char* ip = const_cast<char*>(p);
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = n, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
  if (sizeof out - ol != 4) return 0;
  const char32_t u = char32_t(out[0]) | (char32_t(out[1]) << 8) | (char32_t(out[2]) << 16) |
                     (char32_t(out[3]) << 24);
  return (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ? 0 : u;
}

#endif

}  // namespace filefg
