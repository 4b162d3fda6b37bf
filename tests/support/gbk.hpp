// Test helper: the code page 936 bytes of a UTF-8 literal, so tables of cases can be
// written in readable Chinese. Relies on the converter, which has its own byte-pair tests.
#pragma once

#include <string>
#include <string_view>

#include "source/util_utf8.hpp"

namespace filefg::test {

inline std::string G(std::string_view utf8) {
  return filefg::utf8_to_ansi(utf8);
}

}  // namespace filefg::test
