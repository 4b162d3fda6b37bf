// The one exception type the engine lets escape.
#pragma once

#include <stdexcept>

namespace filefg {

// A failure the run does not handle itself (the preamble that cannot be written). what()
// is the text to show, in code page 936.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace filefg
