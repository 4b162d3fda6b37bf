// Names between the engine's text and the native paths of each system.
#include "encoding/paths.hpp"

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace fs = std::filesystem;

namespace filefg {

namespace {
// What a name holds for a byte or pair that stands for no character (a bad byte of the book
// read as U+FFFD, a pair code page 936 leaves empty): the full-width "？", as for a "?" of the
// heading itself; Windows refuses "?" in a name, and a tree must be the same on every system.
constexpr char32_t kNoCharacterInName = U'\uFF1F';
}  // namespace

fs::path native_path(std::string_view engine) {
#ifdef _WIN32
  const std::u16string wide = shown_utf16(engine, kNoCharacterInName);
  return fs::path(std::wstring(wide.begin(), wide.end()));
#else
  return fs::path(shown_utf8(engine, kNoCharacterInName));
#endif
}

std::string cp936_path(const fs::path& p, bool* lossless) {
#ifdef _WIN32
  const std::wstring& w = p.native();
  return wide_to_cp936(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()),
                       lossless);
#else
  // POSIX names are bytes; they are read as UTF-8, a byte that is not becomes "?".
  return utf8_to_cp936(p.native(), lossless);
#endif
}

std::string error_text(const std::error_code& ec) {
  try {
#ifdef _WIN32
    // The system's messages come in the ANSI code page already.
    return ec.message();
#else
    // The C library's messages are in the locale's encoding: ASCII, UTF-8 in a translated
    // locale, or now and then GBK or GB18030, which are already code page 936's bytes.
    const std::string text = ec.message();
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "GBK" || codeset == "GB18030" || codeset == "GB2312") return text;
    return utf8_to_cp936(text);
#endif
  } catch (...) {
    return std::to_string(ec.value());
  }
}

}  // namespace filefg
