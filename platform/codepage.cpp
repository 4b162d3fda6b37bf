// Characters through the platform's converter.
#include "platform/codepage.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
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
    case LegacyCodePage::big5_hkscs:
      return 0;  // Windows has no code page for it
    case LegacyCodePage::windows1252:
      return 1252;
  }
  return 0;
}
}  // namespace

PlatformDecoder::PlatformDecoder(LegacyCodePage page) : page_(page) {
  const UINT cp = windows_code_page(page);
  ok_ = cp != 0 && IsValidCodePage(cp) != 0;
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

// A call per pair costs little here.
void PlatformDecoder::decode_row(unsigned char lead, char32_t* out) noexcept {
  for (unsigned t = 0; t < kRowTrails; ++t) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(0x40 + t)};
    out[t] = decode(in, 2);
  }
}

#else

namespace {
// The names iconv knows the code page by, the Windows-compatible one first.
const char* const* iconv_names(LegacyCodePage page) {
  static const char* const gbk[] = {"CP936", "WINDOWS-936", "GBK", nullptr};
  static const char* const big5[] = {"CP950", "BIG5", nullptr};
  static const char* const gb18030[] = {"GB18030", nullptr};
  static const char* const hkscs[] = {"BIG5-HKSCS", "BIG5HKSCS", nullptr};
  static const char* const cp1252[] = {"CP1252", "WINDOWS-1252", nullptr};
  switch (page) {
    case LegacyCodePage::gbk:
      return gbk;
    case LegacyCodePage::big5:
      return big5;
    case LegacyCodePage::gb18030:
      return gb18030;
    case LegacyCodePage::big5_hkscs:
      return hkscs;
    case LegacyCodePage::windows1252:
      return cp1252;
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

// The row goes through iconv as one text, each pair followed by a line feed: "L 40 LF L 41
// LF ...". The line feeds in the output mark where each pair's characters end, so a pair
// is taken exactly when it gave one character, as decode would take it alone. Where iconv
// stops at a pair it cannot read, that pair reads 0 and the text goes on after its line
// feed.
void PlatformDecoder::decode_row(unsigned char lead, char32_t* out) noexcept {
  for (unsigned t = 0; t < kRowTrails; ++t) out[t] = 0;
  if (!ok_) return;
  auto cd = static_cast<iconv_t>(handle_);
  char in[3 * kRowTrails];
  for (unsigned t = 0; t < kRowTrails; ++t) {
    in[3 * t] = static_cast<char>(lead);
    in[3 * t + 1] = static_cast<char>(0x40 + t);
    in[3 * t + 2] = '\n';
  }
  // At most one character for each byte read.
  unsigned char got[4 * sizeof in];
  std::size_t pair = 0;   // the pair whose characters come next
  std::size_t chars = 0;  // its characters so far
  char32_t first = 0;     // and the first of them
  std::size_t at = 0;     // where the next call starts reading
  while (at < sizeof in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = in + at;
    char* op = reinterpret_cast<char*>(got);
    std::size_t il = sizeof in - at, ol = sizeof got;
    const bool stopped = iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1);
    const std::size_t n = (sizeof got - ol) / 4;
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned char* b = got + 4 * k;
      const char32_t u =
          char32_t(b[0]) | (char32_t(b[1]) << 8) | (char32_t(b[2]) << 16) | (char32_t(b[3]) << 24);
      if (u != '\n') {
        if (chars++ == 0) first = u;
        continue;
      }
      if (pair < kRowTrails && chars == 1 && !(first >= 0xD800 && first <= 0xDFFF) &&
          first <= 0x10FFFF)
        out[pair] = first;
      ++pair;
      chars = 0;
    }
    if (!stopped) break;
    if (errno == E2BIG) return;  // not reached: the room above is enough
    // The pair iconv stopped in reads 0 (it gave no line feed), whatever it gave before it
    // stopped; the text goes on with the next pair.
    pair = static_cast<std::size_t>(ip - in) / 3 + 1;
    chars = 0;
    at = 3 * pair;
  }
}

#endif

}  // namespace filefg
