// Byte-string helpers shared by the whole engine. Every text here is a byte string in the
// engine's text, GB18030 (code page 936 for every character it has): a double-byte
// character is a lead byte 81..FE followed by a trail byte 40..FE; a four-byte character
// is a lead byte, a digit 30..39, a lead byte and a digit; every other byte is a character
// by itself. No byte of a longer character is ever below 30, and its digits never follow
// an ASCII byte, so ASCII searches cannot meet one unless they look for digits. Positions returned
// by the searches are 1-based, 0 meaning "not found", so callers read like the rules they follow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filefg {

constexpr bool is_lead_byte(unsigned char c) noexcept {
  return c >= 0x81 && c <= 0xFE;
}
constexpr bool is_trail_byte(unsigned char c) noexcept {
  return c >= 0x40 && c <= 0xFE;
}

// ASCII lower-casing of one byte: 41..5A become 61..7A, every other byte stays. Applied to
// every byte, trail bytes of double-byte characters included.
constexpr unsigned char lower_byte(unsigned char c) noexcept {
  return (c >= 0x41 && c <= 0x5A) ? static_cast<unsigned char>(c + 0x20) : c;
}
constexpr bool is_blank_byte(unsigned char c) noexcept {
  return c <= 0x20;
}

// Removes every byte 00..20 from both ends. The full-width blank A1 A1 stays.
inline std::string_view trim(std::string_view s) noexcept {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank_byte(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && is_blank_byte(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}
std::string to_lower_ascii(std::string_view s);

// The line as marks and titles read it: every "?" a blank (a "?" byte is never part of a
// longer character). `line` itself when it holds none, else its copy made in `scratch`.
std::string_view questions_as_blanks(std::string_view line, std::string& scratch);

constexpr bool is_digit_byte(unsigned char c) noexcept {
  return c >= 0x30 && c <= 0x39;
}

// Length in bytes of the character that starts at s[i]: 2 for a lead byte followed by a
// trail byte, 4 for a four-byte character, otherwise 1.
inline std::size_t char_len(std::string_view s, std::size_t i) noexcept {
  const auto c = static_cast<unsigned char>(s[i]);
  if (!is_lead_byte(c) || i + 1 >= s.size()) return 1;
  const auto t = static_cast<unsigned char>(s[i + 1]);
  if (is_trail_byte(t)) return 2;
  return is_digit_byte(t) && i + 3 < s.size() &&
                 is_lead_byte(static_cast<unsigned char>(s[i + 2])) &&
                 is_digit_byte(static_cast<unsigned char>(s[i + 3]))
             ? 4
             : 1;
}

// Plain byte search: 1-based position of the first occurrence of needle, 0 when there is
// none or when either text is empty.
std::size_t find_plain(std::string_view text, std::string_view needle) noexcept;

// Character-aware search: like find_plain, but an occurrence that would begin on the
// second byte of a double-byte character does not count.
std::size_t find_char(std::string_view text, std::string_view needle) noexcept;

// Character-aware search that compares with ASCII case folded on both sides, one byte at
// a time. Gives the same answer as find_char(to_lower_ascii(text), to_lower_ascii(needle))
// without building the lower-cased copies. needle must already be lower-cased.
std::size_t find_char_folded(std::string_view text, std::string_view lowered_needle) noexcept;

// True when text begins with the lower-cased prefix, ASCII case folded.
bool starts_with_folded(std::string_view text, std::string_view lowered_prefix) noexcept;

}  // namespace filefg
