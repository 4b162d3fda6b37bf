// Splitting a text into lines and joining them back with CR LF.
#include "text/lines.hpp"

#include <cstring>

namespace filefg {

std::vector<std::string_view> split_lines(std::string_view text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  std::vector<std::string_view> lines;
  // Lines of a book average well above 16 bytes; reserving on that guess avoids most
  // regrowth without holding much spare room.
  lines.reserve(text.size() / 32 + 1);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\n' && *q != '\r') ++q;
    lines.emplace_back(p, static_cast<std::size_t>(q - p));
    if (q == end) break;
    if (*q == '\r' && q + 1 < end && q[1] == '\n') ++q;
    p = q + 1;
  }
  return lines;
}

void append_joined(std::string& out, std::span<const std::string_view> lines) {
  std::size_t n = out.size();
  for (auto l : lines) n += l.size() + 2;
  out.reserve(n);
  for (auto l : lines) {
    out.append(l);
    out.append("\r\n", 2);
  }
}

std::string join_lines(std::span<const std::string_view> lines) {
  std::string out;
  append_joined(out, lines);
  return out;
}

}  // namespace filefg
