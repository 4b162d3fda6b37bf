// Splitting a text into lines and joining them back with CR LF.
#include "text/lines.hpp"

#include <cstring>

namespace filefg {

std::vector<std::string_view> split_lines(std::string_view text) {
  if (text.empty()) return {};
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  std::vector<std::string_view> lines;
  // Lines of a book average well above 16 bytes; reserving on that guess avoids most
  // regrowth without holding much spare room.
  lines.reserve(text.size() / 32 + 1);
  const char* p = text.data();
  const char* const end = p + text.size();
  // The next LF and the next CR at or after p, each searched for again only once p has
  // passed it, so every byte is looked at a bounded number of times whatever the mix of
  // line ends.
  auto find = [end](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* lf = find(p, '\n');
  const char* cr = find(p, '\r');
  while (p < end) {
    if (lf < p) lf = find(p, '\n');
    if (cr < p) cr = find(p, '\r');
    const char* brk = lf < cr ? lf : cr;
    lines.emplace_back(p, static_cast<std::size_t>(brk - p));
    if (brk == end) break;
    p = (brk == cr && brk + 1 == lf) ? lf + 1 : brk + 1;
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
