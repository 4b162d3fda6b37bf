// Output to the terminal or a pipe: texts of the book (headings, paths) are shown with their
// control characters and direction marks escaped, so a book cannot move the cursor, clear
// the screen, retitle the window or make a line read otherwise than it is.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace filefg::cli {

// The length in bytes of a character of UTF-8 text at s[i] that is never shown as it is: a
// C0 control (1), DEL (1), a C1 control U+0080..U+009F (2), an embedding, override or
// isolate of the direction of text, U+202A..U+202E and U+2066..U+2069 (3); 0 for any other.
std::size_t hidden_char(std::string_view s, std::size_t i);

// UTF-8 text with C0 bytes, DEL and the C1 controls written as \xNN, and the direction
// marks as \uNNNN.
std::string escape_controls(std::string_view utf8);

// UTF-8 text as a JSON string, quotes included: every hidden character as \uNNNN.
std::string json_string(std::string_view utf8);

// A code page 936 text as escaped UTF-8.
std::string printable(std::string_view cp936);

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
