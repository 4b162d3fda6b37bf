// Escaping and the progress bar of the command line.
#include "cli/terminal.hpp"

#include "platform/cp936.hpp"

namespace filefg::cli {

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
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      esc(c);
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      esc(c);
      esc(static_cast<unsigned char>(s[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string printable(std::string_view cp936) {
  return escape_controls(ansi_to_utf8(cp936));
}

std::string json_string(std::string_view cp936) {
  const std::string utf8 = ansi_to_utf8(cp936);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void ProgressBar::update(std::size_t done, std::size_t total) {
  if (total == 0) return;
  const int pct = static_cast<int>(done * 100 / total);
  if (pct == shown_) return;
  shown_ = pct;
  constexpr int kWidth = 40;
  const int filled = pct * kWidth / 100;
  std::fprintf(out_, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kWidth - filled, "", pct);
  std::fflush(out_);
}

void ProgressBar::finish() {
  if (shown_ < 0) return;
  std::fprintf(out_, "\r%*s\r", 48, "");
  std::fflush(out_);
  shown_ = -1;
}

}  // namespace filefg::cli
