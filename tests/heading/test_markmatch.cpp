// Tests of the heading pattern matcher: the documented cases, byte-level cases (case
// folding of trail bytes, character starts, gap bounds), long patterns, and a comparison
// with a plain model that builds lower-cased copies and a gap table.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gbk.hpp"
#include "heading/markmatch.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using namespace std::string_view_literals;
using test::G;

// The matcher written out step by step on copies: lower-case, trim, compile into segments
// and a gap table that grows as needed, then search each segment in the remaining line.
std::int32_t model_markmatch(std::string_view pattern_in, std::string_view line_in) {
  if (trim(line_in).empty()) return 0;
  if (trim(pattern_in).empty()) return 0;
  const std::string pattern = to_lower_ascii(pattern_in);
  std::string line(trim(to_lower_ascii(line_in)));

  std::vector<std::string> segments;
  std::vector<std::int32_t> gaps;
  int flag = 0;
  std::string rest = pattern;
  std::size_t i = 0;
  while (!rest.empty()) {
    std::size_t p = rest.find_first_of("%?");
    p = (p == std::string::npos) ? rest.size() + 1 : p + 1;
    if (p > 1) segments.push_back(rest.substr(0, p - 1));
    if (p == 1) flag = 1;
    rest.erase(0, std::min(p - 1, rest.size()));
    if (gaps.size() <= i) gaps.resize(i + 1);
    gaps[i] = 0;
    std::size_t walked = 0;
    while (walked < rest.size() && (rest[walked] == '?' || rest[walked] == '%')) {
      if (gaps[i] != -1) gaps[i] += 1;
      if (rest[walked] == '%') gaps[i] = -1;
      ++walked;
    }
    if (gaps[i] == -1) gaps[i] = 0;
    rest.erase(0, walked);
    ++i;
  }

  if (segments.empty()) return 0;
  for (std::size_t j = 0; j < segments.size(); ++j) {
    const std::size_t pos = find_char(line, segments[j]);
    if (j == 0 && flag == 0 && pos != 1) return 0;
    if (j == 0 && flag == 1) {
      if (pos < 2) return 0;
      if (gaps[0] > 0 && pos > static_cast<std::size_t>(gaps[0]) + 1) return 0;
    }
    if (j > 0) {
      const std::int32_t g = gaps[j - 1 + flag];
      if (g > 0 && pos > static_cast<std::size_t>(g) + 1) return 0;
    }
    if (pos == 0) return 0;
    line.erase(0, pos - 1 + segments[j].size());
  }
  return 1;
}

// Checks one pattern and line through every entry point.
void expect_answer(std::string_view pattern, std::string_view line, std::int32_t answer) {
  EXPECT_EQ(markmatch(pattern, line), answer);
  EXPECT_EQ(Pattern(pattern).matches(line), answer == 1);
  EXPECT_EQ(model_markmatch(pattern, line), answer) << "the model disagrees";
}

// ---- The documented cases, written in readable Chinese (UTF-8, turned into GBK). ----

struct TextCase {
  const char* pattern;
  const char* line;
  std::int32_t answer;
  const char* why;
};

const TextCase kTextCases[] = {
    {"第%卷", "第一卷 开端", 1, "text after the last segment is free"},
    {"第%卷", "第十二卷", 1, ""},
    {"第%卷", "  第十二卷", 1, "the line is trimmed"},
    {"第%卷", "这是第一卷", 0, "the line must begin with the first segment"},
    {"第%卷", "第一章", 0, "卷 does not occur"},
    {"第%卷", "第卷", 1, "% between segments may stand for nothing"},
    {"第%章", "第一节 第二章", 1, "章 may stand anywhere after the first segment"},
    {"??月??日%", "12月25日 圣诞", 1, ""},
    {"??月??日%", "1月5日", 1, "? gives an upper bound, not an exact count"},
    {"??月??日%", "月初", 0, "a leading wildcard needs at least one byte"},
    {"??月??日%", "2023年12月25日", 0, "eight bytes stand before 月"},
    {"??月??日%", "十二月二十五日", 0, "four bytes stand before 月"},
    {"??月??日%", "12月 25日", 0, "three bytes stand between 月 and 日"},
    {"??月??日%", "12月", 0, "日 does not occur"},
    {"??月??日", "12月25日 圣诞", 1, "a trailing % changes nothing"},
    {"第?章", "第一章", 0, "一 is two bytes"},
    {"第?章", "第1章", 1, ""},
    {"第??章", "第一章", 1, ""},
    {"第??章", "第章", 1, "a bounded gap between segments may be empty"},
    {"第??章", "第十一章", 0, "four bytes between the segments"},
    {"第?%?章", "第一百章", 1, "a run that holds % is unbounded"},
    {"第%部分", "第三部分 结局", 1, ""},
    {"第%部分", "第三部 分", 0, "部分 is one four-byte segment"},
    {"%章", "章节", 0, "a leading % needs at least one byte"},
    {"%章", "第一章", 1, ""},
    {"%", "第一卷", 0, "a pattern needs at least one segment"},
    {"%", "x", 0, "a pattern needs at least one segment"},
    {"%", "%", 0, "a pattern needs at least one segment"},
    {"???", "x", 0, "a pattern needs at least one segment"},
    {"Chapter %", "CHAPTER 7 The End", 1, "ASCII case is ignored"},
    {"CHAPTER %", "chapter 7", 1, "ASCII case is ignored in the pattern too"},
    {"Chapter %", "Chapter7", 0, "the blank in the pattern is literal"},
    {"第%章 ", "第一章", 0, "the pattern keeps its blank; the line is trimmed"},
    {"第%章 ", "第一章 开始", 1, ""},
    {" 第%章", "第一章", 0, "a pattern that begins with a blank never matches a trimmed line"},
    {"a%b?c", "abxxbyc", 0, "b is taken at its first occurrence, and is never retried"},
    {"a%b?c", "abyc", 1, ""},
    {"第%卷", "", 0, "empty line"},
    {"第%卷", "   ", 0, "blanks only"},
    {"第%卷", " \t\r\n", 0, "blanks only"},
    {"", "第一卷", 0, "empty pattern"},
    {"", "x", 0, "empty pattern"},
    {" ", "第一卷", 0, "a pattern of one blank"},
    {" ", "a b", 0, "a pattern of one blank"},
    {"  \t", "x", 0, "a pattern of blanks only"},
    {"第%卷", "　第一卷", 0, "the full-width blank is not trimmed"},
};

class TextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextCases, Answer) {
  const TextCase& c = GetParam();
  SCOPED_TRACE(std::string(c.pattern) + " | " + c.line + " | " + c.why);
  expect_answer(G(c.pattern), G(c.line), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Documented, TextCases, ::testing::ValuesIn(kTextCases));

// A pattern compiled once gives, line after line, the answers of a fresh compilation.
TEST(PatternReuse, OneCompilationServesEveryLine) {
  for (const TextCase& pc : kTextCases) {
    const std::string pattern = G(pc.pattern);
    const Pattern compiled(pattern);
    for (const TextCase& lc : kTextCases) {
      const std::string line = G(lc.line);
      SCOPED_TRACE(std::string(pc.pattern) + " | " + lc.line);
      EXPECT_EQ(compiled.matches(line) ? 1 : 0, markmatch(pattern, line));
      EXPECT_EQ(markmatch(pattern, line), model_markmatch(pattern, line));
    }
  }
}

TEST(PatternReuse, CanMatch) {
  EXPECT_FALSE(Pattern("").can_match());
  EXPECT_FALSE(Pattern(" \t ").can_match());
  EXPECT_FALSE(Pattern("%?%").can_match());
  EXPECT_TRUE(Pattern("%a").can_match());
  EXPECT_TRUE(Pattern(" a ").can_match());
}

// With match_case, ASCII letters match only in their own case, at the start of the line,
// in a later segment and after a leading wildcard; everything else is as without it.
TEST(PatternMatchCase, LettersMatchInTheirOwnCase) {
  struct Case {
    const char* pattern;
    const char* line;
    bool blind, exact;
  };
  const Case cases[] = {
      {"BOOK %", "BOOK ONE: 1805", true, true},
      {"BOOK %", "book from the high desk.", true, false},
      {"BOOK %", "Book 2", true, false},
      {"Chapter %", "Chapter 7", true, true},
      {"Chapter %", "CHAPTER 7", true, false},
      {"BOOK %--%", "BOOK FIRST--A JUST MAN", true, true},
      {"BOOK %--%", "BOOK FIRST--a just man", true, true},
      {"%--Volume", "I--VOLUME", true, false},
      {"%--Volume", "I--Volume", true, true},
      {"第%章", "第一章", true, true},
      {"第%章", "第一节", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " | " + c.line);
    EXPECT_EQ(Pattern(G(c.pattern)).matches(G(c.line)), c.blind);
    EXPECT_EQ(Pattern(G(c.pattern), true).matches(G(c.line)), c.exact);
    EXPECT_EQ(markmatch(G(c.pattern), G(c.line), true), c.exact ? 1 : 0);
  }
  // The first bytes a heading may begin with follow the case too.
  FirstBytes blind, exact;
  Pattern("Book %").add_first_bytes(blind);
  Pattern("Book %", true).add_first_bytes(exact);
  EXPECT_TRUE(blind['b'] && blind['B']);
  EXPECT_TRUE(exact['B'] && !exact['b']);
}

// ---- Byte-level cases: GBK bytes written out, with the reading of each. ----

struct ByteCase {
  std::string_view pattern;
  std::string_view line;
  std::int32_t answer;
  const char* why;
};

const ByteCase kByteCases[] = {
    // ASCII lower-casing applies to every byte, second bytes of characters included.
    {"\x81\x41%"sv, "\x81\x61x"sv, 1, "trail byte 41 in the pattern folds to 61"},
    {"\x81\x61"sv, "\x81\x41"sv, 1, "trail byte 41 in the line folds to 61"},
    {"\x81\x41"sv, "\x81\x61"sv, 1, "both sides fold"},
    {"\x81\x41"sv, "\x81\x42"sv, 0, "different trail bytes"},
    {"\x81\x61"sv, "\x82\x61"sv, 0, "different lead bytes"},
    // An occurrence that begins on a second byte does not count, folded or not.
    {"%a"sv, "\x81\x61"sv, 0, "the only a is the second byte of a character"},
    {"%a"sv, "\x81\x41"sv, 0, "the only A is the second byte of a character"},
    {"%a"sv,
     "\x81\x41"
     "A"sv,
     1, "the second A stands on its own"},
    {"%A"sv,
     "\x81\x61"
     "a"sv,
     1, "the second a stands on its own"},
    {"x%@"sv, "x\x81@"sv, 0, "@ (40) is a trail byte here"},
    {"x%@"sv, "x\x81@@"sv, 1, "the second @ stands on its own"},
    // After a segment the remaining line is a text of its own: a segment that ends on a
    // lead byte leaves its trail byte as the start of the rest.
    {"a\x81%\x40"
     "b"sv,
     "a\x81\x40"
     "b"sv,
     1, "the rest begins with the byte 40, a character of its own"},
    {"a%\x40"
     "b"sv,
     "a\x81\x40"
     "b"sv,
     0, "40 is the second byte of the character 81 40"},
    // Leading wildcard runs: 1 to k bytes before the first segment, the first occurrence.
    {"??x"sv, "x"sv, 0, "no byte before x"},
    {"??x"sv, "ax"sv, 1, "one byte"},
    {"??x"sv, "abx"sv, 1, "two bytes"},
    {"??x"sv, "abcx"sv, 0, "three bytes"},
    {"??x"sv, "xax"sv, 0, "the first x is at the start; the later one is not tried"},
    {"%x"sv, "xx"sv, 0, "the first x is at the start"},
    {"%x"sv, "ax"sv, 1, ""},
    {"?%x"sv, "abcdefx"sv, 1, "a leading run with % is unbounded"},
    {"??\xB5\xDA"sv, "\xD2\xBB\xB5\xDA"sv, 1, "one character fills two ?"},
    // Bounded gaps between segments: 0 to k bytes, first occurrence only.
    {"a??b"sv, "ab"sv, 1, ""},
    {"a??b"sv, "a b"sv, 1, ""},
    {"a??b"sv, "a  b"sv, 1, ""},
    {"a??b"sv, "a   b"sv, 0, "three bytes"},
    {"a?@"sv, "a@"sv, 1, ""},
    {"a?@"sv, "ax@"sv, 1, ""},
    {"a?@"sv, "a\x81@"sv, 0, "@ is the second byte of 81 40"},
    {"a?@"sv, "a\x81@@"sv, 0, "the first @ on its own stands two bytes away"},
    {"a???b"sv, "a\x81\x40xb"sv, 1, "three bytes"},
    {"a?b?c"sv, "axbxc"sv, 1, ""},
    {"a?b?c"sv, "axbxxc"sv, 0, ""},
    {"a%b%c"sv, "acba"sv, 0, "no c after the b"},
    {"ab%"sv, "ab"sv, 1, "nothing after the last segment is read"},
    {"abc"sv, "ab"sv, 0, "the line is shorter than the segment"},
    // Trimming drops every byte 00..20 at both ends, zero bytes included.
    {"\xB5\xDA%\xBE\xED"sv, "\0\x01\xB5\xDA\xD2\xBB\xBE\xED\x1F"sv, 1, "control bytes trimmed"},
    {"a%"sv, "\0\0"sv, 0, "zero bytes only"},
    {"a\0b"sv, "a\0b"sv, 1, "a zero byte inside is a literal byte"},
    // A four-byte character (95 32 82 36 = U+20000): one character, its digits no digits
    // of the line, its halves no characters; "?" stays one byte.
    {"%2%"sv, "\x95\x32\x82\x36x"sv, 0, "the digit inside a four-byte character"},
    {"%2%"sv,
     "\x95\x32\x82\x36"
     "2x"sv,
     1, "the digit behind it"},
    {"?%\x82\x36"sv, "a\x95\x32\x82\x36"sv, 0, "its second half"},
    {"\x95\x32\x82\x36%"sv, "\x95\x32\x82\x36 x"sv, 1, "a four-byte character in the mark"},
    {"????x"sv, "\x95\x32\x82\x36x"sv, 1, "four ? take a four-byte character"},
    {"\xB5\xDA%\xD5\xC2"sv, "\xB5\xDA\x95\x32\x82\x36\xD5\xC2"sv, 1,
     "第𠀀章: the pair behind it is found"},
    // A bounded gap ends inside a four-byte character: its second half is still no
    // character start (the search window must not cut the character).
    {"??\x95"sv, "\x95\x32\x95\x36x"sv, 0, "the second half's lead within two bytes"},
    {"x??\xC8%"sv, "x\x94\x38\xC8\x31\xA4\xCA"sv, 0, "after a first segment, too"},
    {"x??\xC8%"sv, "x\xA4\xCA\xC8\x31"sv, 1, "a pair in the gap, then the byte"},
    {"?\x95%"sv, "ab\x95\x32\x82\x36"sv, 0, "an occurrence beyond the gap is too far"},
};

class ByteCases : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteCases, Answer) {
  const ByteCase& c = GetParam();
  SCOPED_TRACE(c.why);
  expect_answer(c.pattern, c.line, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ByteCases, ::testing::ValuesIn(kByteCases));

// ---- Long patterns: the gap table grows with the pattern. ----

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

struct LongCase {
  std::string pattern;
  std::string line;
  std::int32_t answer;
  const char* why;
};

std::vector<LongCase> long_cases() {
  const std::string bounded = repeat("a?", 149) + "a";   // 150 segments, gaps of 1
  const std::string leading = "?" + bounded;             // leading run, then 150 segments
  const std::string open = repeat("a%", 200);            // 200 segments, unbounded gaps
  const std::string last_far = repeat("a?", 120) + "b";  // the 121st segment is different
  return {
      {bounded, repeat("a", 150), 1, "every segment right behind the last"},
      {bounded, repeat("a", 149), 0, "one segment missing"},
      {bounded, "a" + repeat("xa", 149), 1, "one byte in every gap"},
      {bounded, "a" + repeat("xa", 100) + "xxa" + repeat("xa", 48), 0, "one gap of two bytes"},
      {bounded, repeat("a", 150) + " tail", 1, "text after the last segment"},
      {leading, "b" + repeat("a", 150), 1, "one byte before the first segment"},
      {leading, repeat("a", 151), 0, "the first a stands at the start"},
      {open, repeat("a", 200), 1, ""},
      {open, repeat("ab", 200), 1, ""},
      {open, repeat("a", 199), 0, "one segment missing"},
      {last_far, repeat("a", 120) + "b", 1, ""},
      {last_far, repeat("a", 120) + "xb", 1, ""},
      {last_far, repeat("a", 120) + "xxb", 0, "the last gap is one byte at most"},
      {last_far, repeat("a", 121) + "b", 1, "the 121st a fills the last gap"},
  };
}

TEST(LongPatterns, AnswersDoNotDependOnATableSize) {
  for (const LongCase& c : long_cases()) {
    SCOPED_TRACE(c.why);
    expect_answer(c.pattern, c.line, c.answer);
  }
}

// ---- Many small patterns and lines over a few telling bytes, against the model. ----

TEST(ModelComparison, RandomPatternsAndLines) {
  constexpr std::string_view pattern_bytes = "aAb %?\x81\x40\x61\xB5"sv;
  constexpr std::string_view line_bytes = "aAb \x81\x40\x41\x61\t\xB5"sv;
  std::mt19937 rng(20240601);
  auto make = [&rng](std::string_view alphabet, std::size_t max_len) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, max_len)(rng), ' ');
    for (char& ch : s)
      ch = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    return s;
  };
  int matched = 0;
  for (int k = 0; k < 40000; ++k) {
    const std::string pattern = make(pattern_bytes, 6);
    const std::string line = make(line_bytes, 10);
    const std::int32_t want = model_markmatch(pattern, line);
    matched += want;
    ASSERT_EQ(markmatch(pattern, line), want)
        << testing::PrintToString(pattern) << " | " << testing::PrintToString(line);
    ASSERT_EQ(Pattern(pattern).matches(line), want == 1);
  }
  // Both answers must have come up often enough to mean something.
  EXPECT_GT(matched, 1000);
  EXPECT_LT(matched, 39000);
}

}  // namespace
}  // namespace filefg
