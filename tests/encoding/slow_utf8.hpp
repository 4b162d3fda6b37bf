// Slow, literal versions of the UTF-8 steps, written from their rules with none of the fast
// code's shortcuts, and random buffers shaped like books, for agreement tests: the UTF-8
// test one byte at a time, and the conversion into the engine's text one character at a
// time.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "encoding/engine_text.hpp"
#include "encoding/utf8.hpp"

namespace filefg::slow {

inline bool cont(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The scan: a lead byte C0..DF, E0..EF or F0..F4 needs 1, 2 or 3 continuation bytes after
// it; 80..BF and F5..FF answer no; a sequence cut off by the end answers yes.
inline bool isutf8(std::string_view b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    std::size_t need;
    if (c < 0x80)
      need = 0;
    else if (c < 0xC0)
      return false;
    else if (c < 0xE0)
      need = 1;
    else if (c < 0xF0)
      need = 2;
    else if (c <= 0xF4)
      need = 3;
    else
      return false;
    if (b.size() - i - 1 < need) return true;
    for (std::size_t k = 1; k <= need; ++k)
      if (!cont(static_cast<unsigned char>(b[i + k]))) return false;
    i += need + 1;
  }
  return true;
}

// The engine's text of UTF-8, one decode_utf8 and one engine_encode per character.
inline std::string utf8_to_engine(std::string_view utf8) {
  std::string out;
  const auto* r = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = r + utf8.size();
  while (r < e) {
    char32_t cp;
    r += decode_utf8(r, e, cp);
    engine_append(out, cp);
  }
  return out;
}

// Random text shaped like a book: runs of Chinese characters long enough for the block
// steps, line breaks, ASCII, and now and then another fragment (a two-byte or four-byte
// character, a no-break space, the euro sign, a character the code page lacks, a GBK pair,
// a malformed form, a zero byte, any byte). Then, sometimes, one byte anywhere spoilt or
// the end cut off, so that a long good stretch meets a bad byte late.
inline std::string book_like(std::mt19937& rng) {
  static const char* const kHan[] = {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE7\xAB\xA0",
                                     "\xE5\x8D\xB7", "\xEF\xBC\x8C", "\xE3\x80\x82",
                                     "\xE3\x80\x80", "\xE2\x80\x94", "\xE9\xBE\x98"};
  static const std::string kOther[] = {"\xC2\xB7",
                                       "\xC3\xA9",
                                       "\xC2\xA0",
                                       "\xE2\x82\xAC",
                                       "\xE0\xB8\x81",
                                       "\xF0\x9F\x98\x80",
                                       "\xD6\xD0",
                                       "\xC0\xAF",
                                       "\xE0\x80\xAF",
                                       "\xED\xA0\x80",
                                       "\xEF\xBB\xBF",
                                       std::string(1, '\0'),
                                       "\xC2",
                                       "\xE4\xB8",
                                       "\xF5",
                                       "?",
                                       "\x80",
                                       "\xF4\x90\x80\x80",
                                       "\xC2\xC2\xA0\xA0",
                                       "\xCE\xB1"};
  std::uniform_int_distribution<int> pieces(0, 60), run(0, 40), pick(0, 99), any(0, 255);
  std::string s;
  for (int n = pieces(rng); n > 0; --n) {
    const int k = pick(rng);
    if (k < 55) {
      for (int m = run(rng); m > 0; --m) s += kHan[static_cast<std::size_t>(any(rng)) % 9];
    } else if (k < 70) {
      s += '\n';
    } else if (k < 85) {
      s.append(static_cast<std::size_t>(run(rng)), static_cast<char>('a' + k % 26));
    } else if (k < 98) {
      s += kOther[static_cast<std::size_t>(any(rng)) % std::size(kOther)];
    } else {
      s += static_cast<char>(any(rng));
    }
  }
  if (!s.empty()) {
    const int spoil = pick(rng);
    std::uniform_int_distribution<std::size_t> at(0, s.size() - 1);
    if (spoil < 15)
      s[at(rng)] = static_cast<char>(any(rng));
    else if (spoil < 25)
      s.resize(at(rng));
  }
  return s;
}

}  // namespace filefg::slow
