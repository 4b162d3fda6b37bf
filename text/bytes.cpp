// Trimming, lower-casing and the two kinds of byte search.
#include "text/bytes.hpp"

#include <cstring>

namespace filefg {

std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(lower_byte(static_cast<unsigned char>(c)));
  return out;
}

std::string_view questions_as_blanks(std::string_view line, std::string& scratch) {
  if (line.find('?') == std::string_view::npos) return line;
  scratch.assign(line);
  for (char& c : scratch)
    if (c == '?') c = ' ';
  return scratch;
}

std::size_t find_plain(std::string_view text, std::string_view needle) noexcept {
  if (text.empty() || needle.empty()) return 0;
  std::size_t p = text.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

namespace {

// Walks character boundaries from `boundary` (a known character start) up to `target`;
// true when `target` itself is a character start. Advances `boundary` so that a caller
// testing increasing targets pays for every byte once.
inline bool starts_char(std::string_view text, std::size_t& boundary, std::size_t target) noexcept {
  while (boundary < target) boundary += char_len(text, boundary);
  return boundary == target;
}

inline bool equal_folded(const char* a, const char* lowered, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i)
    if (lower_byte(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(lowered[i]))
      return false;
  return true;
}

}  // namespace

std::size_t find_char(std::string_view text, std::string_view needle) noexcept {
  if (text.empty() || needle.empty() || needle.size() > text.size()) return 0;
  std::size_t boundary = 0;
  std::size_t from = 0;
  while (true) {
    std::size_t p = text.find(needle, from);
    if (p == std::string_view::npos) return 0;
    if (starts_char(text, boundary, p)) return p + 1;
    from = p + 1;
  }
}

std::size_t find_char_folded(std::string_view text, std::string_view needle) noexcept {
  if (text.empty() || needle.empty() || needle.size() > text.size()) return 0;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  // A lower-case ASCII letter also matches its upper-case form; anything else only itself.
  const bool letter = first >= 'a' && first <= 'z';
  const char* base = text.data();
  const std::size_t last = text.size() - needle.size();
  std::size_t boundary = 0;
  std::size_t i = 0;
  while (i <= last) {
    const char* hit;
    if (!letter) {
      hit = static_cast<const char*>(std::memchr(base + i, first, last - i + 1));
      if (!hit) return 0;
    } else {
      hit = base + i;
      while (hit <= base + last && lower_byte(static_cast<unsigned char>(*hit)) != first) ++hit;
      if (hit > base + last) return 0;
    }
    const std::size_t p = static_cast<std::size_t>(hit - base);
    if (equal_folded(hit + 1, needle.data() + 1, needle.size() - 1) &&
        starts_char(text, boundary, p))
      return p + 1;
    i = p + 1;
  }
  return 0;
}

bool starts_with_folded(std::string_view text, std::string_view lowered_prefix) noexcept {
  return text.size() >= lowered_prefix.size() &&
         equal_folded(text.data(), lowered_prefix.data(), lowered_prefix.size());
}

}  // namespace filefg
