// Test helper: the engine text of a UTF-8 literal (code page 936 bytes for its Chinese), so
// tables of cases can be written in readable Chinese. Relies on the converter, which has
// its own tests.
#pragma once

#include <string>
#include <string_view>

#include "encoding/engine_text.hpp"

namespace filefg::test {

inline std::string G(std::string_view utf8) {
  return filefg::utf8_to_engine(utf8);
}

}  // namespace filefg::test
