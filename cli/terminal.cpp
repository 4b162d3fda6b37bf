// Escaping and the progress bar of the command line.
#include "cli/terminal.hpp"

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"

namespace filefg::cli {

// Gives the byte length of a character at i that should not reach a terminal as it stands, or 0.
// That is 1 for a C0 control or DEL, 2 for a UTF-8 C1 control (C2 80..C2 9F), and 3 for a
// direction mark. A sequence cut short at the end of s counts as 0.
std::size_t hidden_char(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d >= 0x80 && d <= 0x9F) return 2;
  }
  if (c == 0xE2 && i + 2 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]), e = static_cast<unsigned char>(s[i + 2]);
    // U+202A..U+202E (embeddings and overrides), U+2066..U+2069 (isolates).
    if ((d == 0x80 && e >= 0xAA && e <= 0xAE) || (d == 0x81 && e >= 0xA6 && e <= 0xA9)) return 3;
  }
  return 0;
}

std::string escape_controls(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  auto esc = [&](unsigned char c) {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t n = hidden_char(s, i);
    if (n == 3) {
      // A direction mark: named by its code point, which says more than its bytes.
      const unsigned cp = ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                          (static_cast<unsigned char>(s[i + 2]) & 0x3F) | 0x2000;
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 15];
      i += 2;
    } else if (n > 0) {
      // Other hidden characters are shown byte by byte; a tab becomes \x09 and C2 85 becomes
      // \xC2\x85.
      for (std::size_t k = 0; k < n; ++k) esc(static_cast<unsigned char>(s[i + k]));
      i += n - 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string json_string(std::string_view utf8) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    const std::size_t n = hidden_char(utf8, i);
    if (n == 0) {
      out += static_cast<char>(c);
      continue;
    }
    unsigned cp = c;
    if (n == 2) cp = static_cast<unsigned char>(utf8[i + 1]);
    if (n == 3)
      cp = 0x2000 | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 15];
    // Skips the rest of a character that takes several bytes; the loop adds the last step.
    i += n - 1;
  }
  return out + "\"";
}

std::string printable(std::string_view cp936) {
  return escape_controls(shown_utf8(cp936));
}

void ProgressBar::update(std::size_t done, std::size_t total) {
  if (total == 0) return;
  // Redraws only when the whole percent changes. For example, done 3 of 8 is 37%, so 37 * 40 / 100
  // = 14 marks and 26 spaces.
  const int pct = static_cast<int>(done * 100 / total);
  if (pct == shown_) return;
  shown_ = pct;
  constexpr int kWidth = 40;
  const int filled = pct * kWidth / 100;
  // The carriage return draws each bar over the last one on the same line.
  std::fprintf(out_, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kWidth - filled, "", pct);
  std::fflush(out_);
}

void ProgressBar::finish() {
  // Nothing was drawn, so nothing is cleared; resetting to -1 also makes the next update draw
  // again from the start.
  if (shown_ < 0) return;
  // 48 spaces cover the widest bar, which is 47 columns: brackets, 40 marks, a space and "100%".
  std::fprintf(out_, "\r%*s\r", 48, "");
  std::fflush(out_);
  shown_ = -1;
}

}  // namespace filefg::cli
