// UTF-8 -> UTF-16 -> code page 936: known characters, malformed input read one byte at a
// time, the first zero byte, and agreement between the direct pass, the two-step road and
// the in-place conversion on random buffers; the scan-and-convert step of a book without a
// byte-order mark, which converts before the scan has answered and must put every byte
// back when it answers no.
#include "source/util_utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp936.hpp"
#include "slow_loader.hpp"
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

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Long texts whose no-break spaces come before the output has fallen far enough behind the
// input to hold "&nbsp;" in place: the output waits aside and comes back into the buffer
// once it fits (the book stays in the buffer it was read into), or, when it never fits,
// the text moves to a new buffer. Each stretch of the aside is 64 KiB of input.
TEST(Utf8ToAnsiInPlace, NoBreakSpacesAheadOfTheOutputOnLongTexts) {
  const std::string nbsp = "\xC2\xA0", zh = "\xE4\xB8\xAD";
  struct Long {
    std::string text;
    bool stays;  // converted inside the buffer it came in
    const char* what;
  };
  const Long cases[] = {
      {nbsp + repeat(zh, 40000) + "\n" + repeat(nbsp + nbsp + repeat(zh, 50) + "\n", 2000), true,
       "a book whose first line begins with a no-break space"},
      {repeat("ab" + nbsp, 60000) + repeat(zh, 400000), true,
       "several stretches aside, then Chinese makes room"},
      {repeat("a" + nbsp, 400000), false, "ASCII and no-break spaces: never room"},
      {nbsp + repeat("x", 1000) + std::string(1, '\0') + repeat(zh, 1000), true,
       "a zero byte while output waits"},
      {repeat(nbsp, 3) + repeat(zh, 30000) + "\xF0\x9F\x98\x80" + nbsp, true,
       "the scan takes over, then another no-break space"},
  };
  for (const Long& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string want = slow::utf8_to_ansi(slow::fixnbsp(c.text));
    std::string buf = c.text;
    const char* before = buf.data();
    utf8_to_ansi_in_place(buf, 0, true);
    EXPECT_TRUE(buf == want);
    if (c.stays) {
      EXPECT_EQ(buf.data(), before);
    }
    buf = c.text;
    EXPECT_TRUE(utf8_to_ansi_if_utf8(buf));
    EXPECT_TRUE(buf == want);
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

// Book-shaped buffers reach the block steps (five Chinese characters, 16 ASCII bytes) and
// meet other characters and spoilt bytes at any point of them.
TEST(Utf8ToAnsi, AgreesWithTheTwoStepRoadOnBookShapedBuffers) {
  std::mt19937 rng(20);
  for (int i = 0; i < 3000; ++i) {
    const std::string in = slow::book_like(rng);
    ASSERT_EQ(utf8_to_ansi(in), slow::utf8_to_ansi(in)) << testing::PrintToString(in);
    std::string buf = in;
    utf8_to_ansi_in_place(buf, 0, true);
    ASSERT_EQ(buf, slow::utf8_to_ansi(slow::fixnbsp(in))) << testing::PrintToString(in);
  }
}

// The text of a book in which every character is one the code page writes as a pair: all
// of it goes through the undoable conversion.
std::string every_pair_character() {
  std::string all;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp936_encode(cp) < 0x100) continue;
    if (cp < 0x800) {
      all.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      all.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      all.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      all.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      all.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    if (cp % 64 == 0) all += "\r\n";
  }
  return all;
}

TEST(Utf8ToAnsiIfUtf8, EveryPairCharacterConvertsAndComesBack) {
  const std::string all = every_pair_character();
  ASSERT_GT(all.size(), 60000u);

  std::string buf = all;
  EXPECT_TRUE(utf8_to_ansi_if_utf8(buf));
  EXPECT_EQ(buf, slow::utf8_to_ansi(all));

  // One bad byte at the very end: everything converted so far is put back.
  for (const char* bad : {"\x80", "\xFF", "\xE4\xB8\x41"}) {
    buf = all + bad;
    EXPECT_FALSE(utf8_to_ansi_if_utf8(buf)) << bad;
    EXPECT_TRUE(buf == all + bad) << testing::PrintToString(bad);
  }
}

TEST(Utf8ToAnsiIfUtf8, WhereTheOnePassStopsAndWhatComesAfter) {
  const std::string zhong = "\xE4\xB8\xAD", wen = "\xE6\x96\x87";  // 中 文
  const std::string zhongwen = zhong + wen, gbk = "\xD6\xD0\xCE\xC4";
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct Case {
    std::string in;
    bool utf8;
    std::string out;  // when utf8
    const char* what;
  };
  const Case cases[] = {
      {"", true, "", "empty"},
      {"abc", true, "abc", "ASCII"},
      {zhongwen, true, gbk, "Chinese"},
      {zhongwen + "\x80", false, "", "Chinese, then a stray continuation byte"},
      {gbk, false, "", "GBK from the first byte"},
      {"ab" + zhongwen + "\xC3\xA9" + "\xFF", false, "", "ASCII, Chinese, two-byte, bad"},
      {zhongwen + std::string(1, '\0') + zhong, true, gbk, "zero byte, then good UTF-8"},
      {zhongwen + std::string(1, '\0') + "\x80", false, "", "zero byte, then a bad byte"},
      {zhongwen + emoji + zhong, true, gbk + "?\xD6\xD0", "beyond the BMP: the scan takes over"},
      {zhongwen + emoji + "\xF5", false, "", "beyond the BMP, then bad"},
      {"\xE2\x82\xAC" + zhong, true, "\x80\xD6\xD0", "the euro sign is one byte"},
      {"a\xC2\xA0z", true, "a&nbsp;z", "no-break space with no room behind it"},
      {zhong + "\xC2\xA0", true, "\xD6\xD0&nbsp;", "no-break space with one byte of room"},
      {zhongwen + zhongwen + "\xC2\xA0!", true, gbk + gbk + "&nbsp;!", "room enough in place"},
      {zhongwen + "\xC2\xA0\x80", false, "", "no-break space, then bad"},
      {zhongwen + "\xE4", true, gbk + "?", "cut off by the end"},
      {zhongwen + "\xE4\x41", true, gbk + "?A", "cut off, whatever follows the lead"},
      {zhongwen + "\xE0\x80\xAF", true, gbk + "???", "overlong form passes the scan"},
      {"\xC0\xAF" + zhong, true, "??\xD6\xD0", "overlong two-byte form"},
      {"\xE0\xB8\x81" + zhong, true, "?\xD6\xD0", "a character the code page lacks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string buf = c.in;
    EXPECT_EQ(utf8_to_ansi_if_utf8(buf), c.utf8);
    EXPECT_EQ(buf, c.utf8 ? c.out : c.in);
  }
}

TEST(Utf8ToAnsiIfUtf8, AgreesWithScanThenConvertOnRandomBuffers) {
  std::mt19937 rng(65001);
  for (int i = 0; i < 6000; ++i) {
    const std::string in = i % 2 ? slow::book_like(rng) : random_buffer(rng);
    const bool utf8 = slow::isutf8(in);
    ASSERT_EQ(scan_utf8(in.data(), in.size()), utf8) << testing::PrintToString(in);
    std::string buf = in;
    ASSERT_EQ(utf8_to_ansi_if_utf8(buf), utf8) << testing::PrintToString(in);
    ASSERT_EQ(buf, utf8 ? slow::utf8_to_ansi(slow::fixnbsp(in)) : in) << testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace filefg
