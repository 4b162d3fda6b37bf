// Output to the terminal: texts of the book (headings, paths) are shown with their control
// bytes escaped, so a book cannot move the cursor, clear the screen or retitle the window.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace filefg::cli {

// UTF-8 text with C0 bytes, DEL and the C1 controls (U+0080..U+009F) written as \xNN.
std::string escape_controls(std::string_view utf8);

// A code page 936 text as escaped UTF-8.
std::string printable(std::string_view cp936);

// A code page 936 text as a JSON string in UTF-8, quotes included; control bytes are
// escaped as JSON escapes them.
std::string json_string(std::string_view cp936);

// A progress bar on one terminal line, redrawn only when its percentage changes.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out) {}
  void update(std::size_t done, std::size_t total);
  void finish();  // clears the line

 private:
  std::FILE* out_;
  int shown_ = -1;
};

}  // namespace filefg::cli
