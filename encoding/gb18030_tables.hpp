// Inside the encoding library only: the tables of the engine's text and of a GB18030
// file's reading, built together from code page 936 and the GB18030 data the program
// carries, with the arithmetic of GB18030's four-byte forms.
//
// The engine's encode table starts from code page 936 (so a GBK book keeps its bytes) and
// gives every character that code page lacks its GB18030 form. Where that form is a pair
// that code page 936 already spends on another character (a few pairs that GB18030 moved
// from private-use characters to real ones), the character takes instead the four-byte
// form that GB18030 gives the private-use character, which code page 936 writes as that
// pair. Every character thus has exactly one form, and the decode tables are its inverse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace filefg::gb18030 {

inline constexpr unsigned kTrails = 0xFE - 0x40 + 1;
inline constexpr unsigned kPairs = (0xFE - 0x81 + 1) * kTrails;
inline constexpr unsigned kFourBmp = 39420;  // 81 30 81 30 .. 84 31 A4 39

constexpr unsigned pair_index(unsigned lead, unsigned trail) {
  return (lead - 0x81) * kTrails + (trail - 0x40);
}
constexpr bool is_lead(unsigned c) {
  return c >= 0x81 && c <= 0xFE;
}
constexpr bool is_trail(unsigned c) {
  return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The linear number of a four-byte form.
constexpr std::uint32_t four_index(const unsigned char* p) {
  return (p[0] - 0x81u) * 12600u + (p[1] - 0x30u) * 1260u + (p[2] - 0x81u) * 10u + (p[3] - 0x30u);
}
// The four-byte form of a linear number, as one value, first byte highest.
constexpr std::uint32_t four_code(std::uint32_t n) {
  const std::uint32_t b4 = 0x30 + n % 10;
  n /= 10;
  const std::uint32_t b3 = 0x81 + n % 126;
  n /= 126;
  const std::uint32_t b2 = 0x30 + n % 10;
  n /= 10;
  return ((0x81 + n) << 24) | (b2 << 16) | (b3 << 8) | b4;
}
// Characters beyond the BMP lie in GB18030's four-byte forms from 90 30 81 30 on, in order.
inline constexpr std::uint32_t kSupplementaryBase = (0x90 - 0x81) * 12600;
// The first four-byte form past U+10FFFF; GB18030 gives none of them a meaning.
inline constexpr std::uint32_t kBeyondUnicode = kSupplementaryBase + 0x100000;

// The code point of a four-byte form of the supplementary planes; 0 when it is none.
constexpr char32_t supplementary(std::uint32_t n) {
  if (n < kSupplementaryBase) return 0;
  const std::uint32_t cp = 0x10000 + (n - kSupplementaryBase);
  return cp <= 0x10FFFF ? cp : 0;
}

struct Tables {
  // Engine form of each BMP code point: < 0x100 one byte, < 0x10000 a pair, else four bytes.
  std::array<std::uint32_t, 0x10000> enc{};
  std::array<char16_t, kPairs> dec2{};  // the engine's pairs
  std::array<char16_t, kFourBmp> dec4{};
  std::array<char32_t, kPairs> gb2{};  // a GB18030 file's pairs
  std::array<char16_t, kFourBmp> gb4{};
  std::array<std::uint8_t, kPairs> gb2_same{};
  std::vector<char16_t> beyond;  // characters given the forms from kBeyondUnicode on

  Tables();
};

// Built on first use.
const Tables& tables();

// Reads the character at p (p < e) of text shaped as GB18030 is, by one table's answers
// (0: no character), and gives its length: pair(lead, trail) for a lead byte followed by a
// trail byte, four(linear number) for a four-byte form, single(byte) for any other byte
// from 80 up. What stands for nothing reads U+FFFD. The engine's text and a GB18030 file
// differ only in their answers.
template <class Pair, class Four, class Single>
std::size_t decode(const unsigned char* p, const unsigned char* e, char32_t& cp, Pair pair,
                   Four four, Single single) noexcept {
  const unsigned c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len = 1;
  char32_t u = 0;
  if (is_lead(c) && e - p >= 2 && is_trail(p[1])) {
    u = pair(c, p[1]);
    len = 2;
  } else if (is_lead(c) && e - p >= 4 && p[1] >= 0x30 && p[1] <= 0x39 && is_lead(p[2]) &&
             p[3] >= 0x30 && p[3] <= 0x39) {
    u = four(four_index(p));
    len = 4;
  } else {
    u = single(static_cast<unsigned char>(c));
  }
  cp = u ? u : char32_t{0xFFFD};
  return len;
}

}  // namespace filefg::gb18030
