// Trimming, ASCII lower-casing and the two byte searches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gbk.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using test::G;
using namespace std::string_literals;

TEST(Trim, RemovesBytesUpToBlankAtBothEnds) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"\t\r\n\x01 abc \x1F\x20", "abc"},
      {"\0\0x\0"s, "x"},
      {"a b", "a b"},
      {"", ""},
      {"   ", ""},
      {G("　第一章　"), G("　第一章　")},  // the full-width blank stays
      {"\x7F", "\x7F"},
      {"\xA1", "\xA1"},
      // A four-byte character (here U+20000) has no byte below 30.
      {" \x95\x32\x82\x36 ", "\x95\x32\x82\x36"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// Character lengths: a pair, a four-byte character (lead, digit, lead, digit), and the
// bytes that only look like the start of one.
TEST(CharLen, PairsAndFourByteCharacters) {
  const struct {
    std::string text;
    std::vector<std::size_t> lengths;  // of the characters from the first byte on
    const char* what;
  } cases[] = {
      {"a\xD6\xD0", {1, 2}, "ASCII, then a pair"},
      {"\x95\x32\x82\x36z", {4, 1}, "a four-byte character is one"},
      {"\x81\x30\x81\x30\xD6\xD0", {4, 2}, "the first four-byte form, then a pair"},
      {"\x81\x30", {1, 1}, "cut off after its digit"},
      {"\x81\x30\x81", {1, 1, 1}, "cut off after its third byte"},
      {"\x81\x30\x41\x30", {1, 1, 1, 1}, "no lead byte in third place"},
      {"\x81\x30\x81\x41", {1, 1, 2}, "no digit in fourth place: the last two pair up"},
      {"\x81\x7F", {2}, "7F counts as a trail byte"},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < c.text.size(); i += got.back()) got.push_back(char_len(c.text, i));
    EXPECT_EQ(got, c.lengths) << c.what;
  }
}

TEST(LowerAscii, EveryByteAloneTrailBytesIncluded) {
  EXPECT_EQ(to_lower_ascii("ABCxyz@[`{"), "abcxyz@[`{");
  EXPECT_EQ(to_lower_ascii("\x81\x41\xB5\xDA"), "\x81\x61\xB5\xDA");
  EXPECT_EQ(to_lower_ascii(""), "");
}

struct SearchCase {
  const char* what;
  std::string text, needle;
  std::size_t plain, character;
};

TEST(Search, PlainAndCharacterAware) {
  const SearchCase cases[] = {
      {"first occurrence, 1-based", "abcabc", "bc", 2, 2},
      {"absent", "abc", "x", 0, 0},
      {"empty needle", "abc", "", 0, 0},
      {"empty text", "", "a", 0, 0},
      {"needle longer than text", "ab", "abc", 0, 0},
      // D5 C2 = 章, C2 BC = 录: "章录" holds C2 at its second byte.
      {"not on a second byte", "\xD5\xC2\xBC", "\xC2\xBC", 2, 0},
      {"found later on a character start", "\xD5\xC2\xBC \xC2\xBC", "\xC2\xBC", 2, 5},
      {"a lead byte before a byte below 40 stands alone", "\x81/", "/", 2, 2},
      {"a lead byte at the end stands alone", "a\x81", "\x81", 2, 2},
      {"trail byte 5C belongs to its character", "\x95\x5C\x5C", "\\", 2, 3},
      {"ASCII after double-byte characters", G("第一章 a"), " a", 7, 7},
      // Inside a four-byte character (U+20000 here) no character begins: not at its digits,
      // not at its second half.
      {"a digit inside a four-byte character",
       "\x95\x32\x82\x36"
       "2",
       "2", 2, 5},
      {"the second half of a four-byte character", "\x95\x32\x82\x36", "\x82\x36", 3, 0},
      {"found behind a four-byte character", "\x95\x32\x82\x36\x82\x36", "\x82\x36", 3, 5},
      {"a pair behind a four-byte character", "\x95\x32\x82\x36" + G("章"), G("章"), 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_plain(c.text, c.needle), c.plain) << c.what;
    EXPECT_EQ(find_char(c.text, c.needle), c.character) << c.what;
  }
}

TEST(Search, FoldedAgreesWithLowerCasedCopies) {
  // find_char_folded must answer what find_char gives on lower-cased copies, on random
  // bytes drawn from a small alphabet so that matches, folds and lead bytes are common.
  std::mt19937 rng(12345);
  const char alphabet[] = {'a', 'A', 'b', 'B', '\x81', '\xC2', '\x41', '\x61', ' ', '\xFE', '0'};
  auto random_text = [&](std::size_t max) {
    std::string s(rng() % (max + 1), ' ');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string text = random_text(12), needle = to_lower_ascii(random_text(3));
    ASSERT_EQ(find_char_folded(text, needle), find_char(to_lower_ascii(text), needle))
        << "text " << ::testing::PrintToString(text) << " needle "
        << ::testing::PrintToString(needle);
    ASSERT_EQ(starts_with_folded(text, needle),
              to_lower_ascii(text).compare(0, needle.size(), needle) == 0 &&
                  text.size() >= needle.size());
  }
}

}  // namespace
}  // namespace filefg
