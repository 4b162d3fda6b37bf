// Text at the edge between Windows and the window's logic: every text the window shows or
// reads goes through the wide (UTF-16) functions of Windows, so no code page of the system
// is relied on. The logic speaks UTF-8, the engine its own text (code page 936 bytes, and the
// GB18030 form of what that lacks).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace filefg::win32 {

std::wstring from_utf8(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);
// Engine text as the user is shown it (control characters escaped, as everywhere).
std::wstring from_engine(std::string_view engine);
std::string to_engine(std::wstring_view wide);

// A window's text, and setting it.
std::wstring window_text(HWND w);
void set_window_text(HWND w, std::wstring_view text);

// A path as the user sees it, and back.
inline std::wstring path_text(const std::filesystem::path& p) {
  return p.native();
}
inline std::filesystem::path text_path(std::wstring_view text) {
  return std::filesystem::path(std::wstring(text));
}

}  // namespace filefg::win32
