// The code-page conversions of the loader: UTF-8 -> UTF-16 -> code page 936.
#pragma once

#include <string>
#include <string_view>

namespace filefg {

// Standard UTF-8 decoded into UTF-16, up to the first zero byte. A malformed byte decodes
// to U+FFFD; a four-byte character becomes a surrogate pair.
std::u16string utf8_to_wide(std::string_view utf8);

// UTF-16 encoded into code page 936 up to the first zero code unit; "?" for each character
// the code page lacks.
std::string wide_to_ansi(std::u16string_view wide);

// wide_to_ansi(utf8_to_wide(utf8)), computed in one table-driven pass without the UTF-16
// copy.
std::string utf8_to_ansi(std::string_view utf8);

}  // namespace filefg
