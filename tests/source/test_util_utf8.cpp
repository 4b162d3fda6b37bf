// UTF-8 -> UTF-16 -> code page 936: known characters, malformed input read one byte at a
// time, the first zero byte, and agreement between the direct pass, the two-step road and
// the in-place conversion on random buffers.
#include "source/util_utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "source/loader.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;

struct Case {
  std::string in;
  std::string out;
  const char* what;
};

const Case kToAnsi[] = {
    {"", "", "empty"},
    {"plain ASCII, more than eight bytes", "plain ASCII, more than eight bytes", "ASCII"},
    {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", "two Chinese characters"},
    {"\xE2\x82\xAC", "\x80", "euro sign to the single byte 80"},
    {"\xC2\xB7", "\xA1\xA4", "middle dot"},
    {"\xE3\x80\x80", "\xA1\xA1", "full-width blank"},
    {"\xC2\xA0", "?", "no-break space: GBK lacks it (the loader turns it into &nbsp; first)"},
    {"a\xE0\xB8\x81z", "a?z", "Thai U+0E01, lacking"},
    {"\xF0\x9F\x98\x80", "?", "emoji: one character beyond the BMP, one ?"},
    {"\xF0\x9F\x98\x80\xF0\xA0\x80\x80", "??", "two characters beyond the BMP"},
    {"ab\0cd"s, "ab", "stops at the first zero byte"},
    {"\0abc"s, "", "zero byte first"},
    {"\x80", "?", "stray continuation byte"},
    {"\xC0\xAF", "??", "overlong form: each byte malformed"},
    {"\xE0\x80\xAF", "???", "overlong three-byte form"},
    {"\xED\xA0\x80", "???", "encoded surrogate"},
    {"\xF4\x90\x80\x80", "????", "above U+10FFFF"},
    {"\xF5\x80", "??", "F5 never begins a character"},
    {"x\xE4\xB8", "x??", "cut off by the end"},
    {"\xE4\xB8"
     "a",
     "??a", "cut off before ASCII"},
    {"\xE4\xE4\xB8\xAD", "?\xD6\xD0", "a lead byte before a whole character"},
    {"\xEF\xBB\xBF", "?", "a byte-order mark is U+FEFF, which GBK lacks"},
};

TEST(Utf8ToAnsi, KnownInputs) {
  for (const Case& c : kToAnsi) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8_to_ansi(c.in), c.out);
    EXPECT_EQ(wide_to_ansi(utf8_to_wide(c.in)), c.out);
  }
}

TEST(Utf8ToWide, DecodesStandardUtf8) {
  EXPECT_EQ(utf8_to_wide(""), u"");
  EXPECT_EQ(utf8_to_wide("a\xE4\xB8\xAD"), u"a中");
  EXPECT_EQ(utf8_to_wide("\xC3\xA9\xEF\xBF\xBD"), u"é\uFFFD");
  EXPECT_EQ(utf8_to_wide("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(utf8_to_wide("\xF4\x8F\xBF\xBF"), (std::u16string{0xDBFF, 0xDFFF}));
  EXPECT_EQ(utf8_to_wide("x\xC0\xAF\xE4"), u"x\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(utf8_to_wide("ab\0cd"s), u"ab");
}

TEST(WideToAnsi, StopsAtTheFirstZeroCodeUnit) {
  EXPECT_EQ(wide_to_ansi(u""), "");
  EXPECT_EQ(wide_to_ansi(std::u16string(u"中\0文", 3)), "\xD6\xD0");
  EXPECT_EQ(wide_to_ansi(std::u16string(u"\0x", 2)), "");
  EXPECT_EQ(wide_to_ansi(std::u16string{0xD83D, u'a'}), "?a");  // lone surrogate
}

// In place, a byte-order mark before `from` is dropped and the rest converted.
TEST(Utf8ToAnsiInPlace, DropsThePrefixAndTurnsNoBreakSpaces) {
  struct InPlace {
    std::string buf;
    std::size_t from;
    bool nbsp;
    std::string out;
  };
  const InPlace cases[] = {
      {"\xEF\xBB\xBF\xE4\xB8\xAD", 3, true, "\xD6\xD0"},
      {"\xEF\xBB\xBF", 3, true, ""},
      {"\xEF\xBB", 3, true, ""},
      {"\xC2\xA0\xC2\xA0\xC2\xA0", 0, true, "&nbsp;&nbsp;&nbsp;"},
      {"\xC2\xA0", 0, false, "?"},
      {"\xC2\xC2\xA0", 0, true, "?&nbsp;"},
      {"a\xC2\xA0\0\xC2\xA0"s, 0, true, "a&nbsp;"},
      {"\xEF\xBB\xBF\xC2\xA0z", 3, true, "&nbsp;z"},
  };
  for (const InPlace& c : cases) {
    std::string buf = c.buf;
    utf8_to_ansi_in_place(buf, c.from, c.nbsp);
    EXPECT_EQ(buf, c.out);
  }
}

// Random buffers built from fragments that meet every branch: ASCII runs long enough for
// the eight-byte step, whole characters of each length, no-break spaces, lone lead and
// continuation bytes, malformed forms, zero bytes and arbitrary bytes.
std::string random_buffer(std::mt19937& rng) {
  static const std::string kParts[] = {"abcdefghijklmnop",
                                       "x",
                                       "\r\n",
                                       "\xE4\xB8\xAD",
                                       "\xC2\xB7",
                                       "\xC2\xA0",
                                       "\xC2",
                                       "\xA0",
                                       "\xE4",
                                       "\x80",
                                       "\xF0\x9F\x98\x80",
                                       "\xF0\x9F",
                                       "\xF5",
                                       "\xED\xA0\x80",
                                       "\xC0\xAF",
                                       "\xE2\x82\xAC",
                                       "\xEF\xBB\xBF",
                                       "\xD6\xD0",
                                       "\0"s,
                                       "\xE0\xB8\x81"};
  std::uniform_int_distribution<int> count(0, 40), part(0, std::size(kParts)), byte(0, 255);
  std::string s;
  for (int n = count(rng); n > 0; --n) {
    const int k = part(rng);
    if (k == static_cast<int>(std::size(kParts)))
      s.push_back(static_cast<char>(byte(rng)));
    else
      s += kParts[k];
  }
  return s;
}

TEST(Utf8ToAnsi, AllRoadsAgreeOnRandomBuffers) {
  std::mt19937 rng(936);
  for (int i = 0; i < 20000; ++i) {
    const std::string in = random_buffer(rng);
    const std::string direct = utf8_to_ansi(in);
    ASSERT_EQ(direct, wide_to_ansi(utf8_to_wide(in))) << testing::PrintToString(in);

    std::string buf = in;
    utf8_to_ansi_in_place(buf, 0, false);
    ASSERT_EQ(buf, direct) << testing::PrintToString(in);

    buf = in;
    utf8_to_ansi_in_place(buf, 0, true);
    ASSERT_EQ(buf, utf8_to_ansi(fixnbsp(in))) << testing::PrintToString(in);

    buf = "\xEF\xBB\xBF" + in;
    utf8_to_ansi_in_place(buf, 3, true);
    ASSERT_EQ(buf, utf8_to_ansi(fixnbsp(in))) << testing::PrintToString(in);
  }
}

// Every BMP character in one long valid buffer: both roads give the same bytes for each.
TEST(Utf8ToAnsi, EveryBmpCharacterAgreesWithTheTwoStepRoad) {
  std::string all;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x80) {
      all.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      all.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      all.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      all.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      all.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      all.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  const std::u16string wide = utf8_to_wide(all);
  ASSERT_EQ(wide.size(), 0xFFFFu - 0x800u);
  EXPECT_EQ(utf8_to_ansi(all), wide_to_ansi(wide));
}

}  // namespace
}  // namespace filefg
