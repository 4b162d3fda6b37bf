// UTF-8 and UTF-16 through the system's own converters; engine text through the engine's.
#include "app/win32/wide.hpp"

#include "encoding/engine_text.hpp"

namespace filefg::win32 {

std::wstring from_utf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call, with no buffer, returns the UTF-16 length needed; the second fills a string of
  // exactly that length, so no terminator is added.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// Each char16_t unit is copied into a wchar_t, which is 16 bits on Windows, so surrogate pairs
// pass through unchanged.
std::wstring from_engine(std::string_view engine) {
  const std::u16string u = shown_utf16(engine);
  return std::wstring(u.begin(), u.end());
}

std::string to_engine(std::wstring_view wide) {
  return utf8_to_engine(to_utf8(wide));
}

std::wstring window_text(HWND w) {
  const int n = GetWindowTextLengthW(w);
  // One extra unit leaves room for the terminator GetWindowTextW writes. The string is then cut to
  // the count actually copied, which may be less than the reported length, and to empty when
  // nothing was copied.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(w, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

void set_window_text(HWND w, std::wstring_view text) {
  // The view may not end in a null, so it is copied into a std::wstring first.
  SetWindowTextW(w, std::wstring(text).c_str());
}

}  // namespace filefg::win32
