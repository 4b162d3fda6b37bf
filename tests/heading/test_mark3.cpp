// Tests of the level-3 rule list and the number test: the documented rule-list cases,
// how keywords are found and rule texts cut, and the number test on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "gbk.hpp"
#include "heading/mark3.hpp"

namespace filefg {
namespace {

using namespace std::string_view_literals;
using test::G;

void expect_rules(std::string_view rules, std::string_view line, std::int32_t answer) {
  EXPECT_EQ(mark3match(rules, line), answer);
  EXPECT_EQ(RuleList(rules).matches(line), answer == 1);
}

struct RuleCase {
  const char* rules;
  const char* line;
  std::int32_t answer;
  const char* why;
};

const RuleCase kRuleCases[] = {
    {"第%部分//第%节//", "第二部分 发展", 1, "rule 1"},
    {"第%部分//第%节//", "第三节 小结", 1, "rule 2"},
    {"第%部分//第%节//", "第一节第二部分", 1, "rule 1: 部分 may stand anywhere after 第"},
    {"第%部分//第%节//", "第三章", 0, ""},
    {"第%部分//第%节//", "目录", 0, "no rule of kind 3"},
    {"第%节//第%部分//", "第二部分 发展", 1, "the order in the text does not matter"},
    {"第%节", "第三节 小结", 1, "the last rule needs no //"},
    {"第%部分第%节", "第一部分", 0, "without // rule 1's text runs on to the end"},
    {"第%部分第%节", "第一节", 1, "rule 2"},
    {"第%部分 // 第%节", "第一部分 开始", 1, "rule 1's text ends with a blank"},
    {"第%部分 // 第%节", "第一部分", 0, "the same blank is missing"},
    {"第%部分：%//", "第一部分：起", 1, "a rule's pattern may go on past its keyword"},
    {"第%部分：%//", "第一部分 起", 0, ""},
    {"第?节", "第一节", 0, "no keyword"},
    {"目%录//", "目录", 1, ""},
    {"目%录//", "目 录", 1, ""},
    {"目%录//", "总目录", 0, ""},
    {"阿拉伯数字、//", "12、标题", 1, "the examined text is 12"},
    {"阿拉伯数字、//", "12、标题、副", 1, "only the first separator counts"},
    {"阿拉伯数字、//", "一、标题", 0, ""},
    {"阿拉伯数字、//", "１２、标题", 0, "full-width digits are no digits"},
    {"阿拉伯数字、//", "-1、标题", 0, ""},
    {"阿拉伯数字、//", "、标题", 1, "the examined text is empty"},
    {"阿拉伯数字、//", "2024", 1, "no separator in the line: the whole line is examined"},
    {"阿拉伯数字、//", "2024年", 0, ""},
    {"阿拉伯数字、//", "1 2、标题", 0, "a blank is no digit"},
    {"阿拉伯数字", "2024", 1, "an empty separator: the whole line is examined"},
    {"阿拉伯数字", "12、标题", 0, ""},
    {"阿拉伯数字.//", "1.2.3 标题", 1, "the examined text is 1"},
    {"阿拉伯数字A//", "12A", 1, "separator and line are lower-cased alike"},
    {"阿拉伯数字a//", "12A", 1, "separator and line are lower-cased alike"},
    {"阿拉伯数字A//", "12a", 1, "separator and line are lower-cased alike"},
    {"汉字数字、//", "十二、标题", 1, ""},
    {"汉字数字、//", "十、标题", 1, ""},
    {"汉字数字、//", "一百、标题", 0, "百 is not in the numeral set"},
    {"汉字数字、//", "二〇二四、标题", 0, "〇 is not in the numeral set"},
    {"汉字数字、//", "12、标题", 0, ""},
    {"汉字数字、//", "十二章", 0, "no separator in the line, and 章 is no numeral"},
    {"汉字数字 、//", "十二、标题", 0, "the separator is a blank and 、, which the line lacks"},
    {"阿拉伯数字、//汉字数字、//", "三、标题", 1, "rule 5"},
    {"阿拉伯数字、//汉字数字、//", "3、标题", 1, "rule 4"},
    {"第%部分//第%节//", "", 0, "empty line"},
    {"第%部分//第%节//", "   ", 0, "blanks only"},
    {"阿拉伯数字", "", 0, "empty line, though the number test would pass it"},
    {"阿拉伯数字", " \t ", 0, "blanks only"},
    {"汉字数字、//", "  ", 0, "blanks only"},
    {"", "第一节", 0, "empty rule list"},
    {"", "12", 0, "empty rule list"},
    {"   ", "第一节", 0, "blanks only"},
    {" \t", "12", 0, "blanks only"},
    // How the rules are cut and tried.
    {"第%节//目%录//", "目录", 1, "the rule after the first //"},
    {"第%节//目%录//", "第二节", 1, ""},
    {"//第%节", "第二节", 1, "a // before the keyword does not count"},
    {"说明 第%节//", "第二节", 1, "the rule text begins at its keyword"},
    {"第%节 附//第%节//", "第二节", 0, "only the first occurrence of a keyword counts"},
    {"阿拉伯数字、//阿拉伯数字.//", "1.标题", 0, "only the first 阿拉伯数字 rule is read"},
    {"第%节Ab//", "第一节aB", 1, "a pattern rule folds case too"},
    {"第%节//", " 第一节", 1, "a pattern rule trims the line"},
    {"阿拉伯数字、//", " 12、标题", 0, "a number rule reads the line as it stands"},
    {"汉字数字//", "十二//", 0, "the rule text of 汉字数字// is empty: the whole line is read"},
    {"汉字数字", "十二", 1, ""},
};

class RuleCases : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleCases, Answer) {
  const RuleCase& c = GetParam();
  SCOPED_TRACE(std::string(c.rules) + " | " + c.line + " | " + c.why);
  expect_rules(G(c.rules), G(c.line), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Documented, RuleCases, ::testing::ValuesIn(kRuleCases));

// A rule that holds none of the five keywords is a pattern of its own, tried after them;
// a rule that holds a keyword is never read as one.
constexpr RuleCase kOwnRuleCases[] = {
    {"CHAPTER %//", "CHAPTER I--M. MYRIEL", 1, "a rule of its own"},
    {"CHAPTER %//", "chapter 7", 1, "case is ignored as in every mark"},
    {"CHAPTER %//", "The CHAPTER 7", 0, "the line must begin with it"},
    {"CHAPTER %", "CHAPTER 7", 1, "the last rule needs no //"},
    {"第%部分//CHAPTER %//", "CHAPTER 2", 1, "beside a keyword rule"},
    {"第%部分//CHAPTER %//", "第二部分", 1, "the keyword rule still works"},
    {"第%话//", "第十二话 重逢", 1, "any Chinese heading"},
    {"第%话//", "第十二回", 0, ""},
    {"BOOK %//CHAPTER %//", "CHAPTER 3", 1, "every rule of its own is tried"},
    {"阿拉伯数字、//第%回", "3、标题", 1, "the number rule still works"},
    {"阿拉伯数字、//第%回", "第三回 开端", 1, ""},
    {"第?节", "第1节", 1, "第?节 holds no keyword: a pattern of its own"},
    {"第%节 附//第%节 尾//", "第二节 尾", 0, "a repeated keyword is no rule of its own"},
    {"阿拉伯数字、//阿拉伯数字.//", "1.标题", 0, "the same for a number keyword"},
    {"说明 第%节//", "说明 第二节", 0, "text before a keyword is no rule"},
    {"%//", "第一节", 0, "wildcards only never match"},
    {" CHAPTER %//", "CHAPTER 1", 0, "blanks of a rule are literal, and the line is trimmed"},
    {"CHAPTER % // BOOK %", "CHAPTER 1 x", 1, "the rule text ends with its blank"},
    {"CHAPTER % // BOOK %", "BOOK 1", 0, "the second rule begins with a blank"},
};

INSTANTIATE_TEST_SUITE_P(OwnRules, RuleCases, ::testing::ValuesIn(kOwnRuleCases));

// What no rule takes is kept, as typed, so the user can be told.
TEST(RuleListUnused, TextsNoRuleTakes) {
  struct Case {
    const char* rules;
    std::vector<const char*> unused;
  };
  const Case cases[] = {
      {"第%部分//第%节//", {}},
      {"CHAPTER %//BOOK %", {}},
      {"说明 第%节//", {"说明"}},
      {"第%节 附//第%节 尾//", {"第%节 尾"}},
      {"%//??"
       "?//",
       {"%",
        "??"
        "?"}},  // split: no trigraph
      {"第%节// //  //", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    std::vector<std::string> want;
    for (const char* u : c.unused) want.push_back(G(u));
    EXPECT_EQ(RuleList(G(c.rules)).unused_texts(), want);
  }
}

// With match_case, ASCII letters of every kind of rule match only in their own case.
TEST(RuleListMatchCase, LettersMatchInTheirOwnCase) {
  struct Case {
    const char* rules;
    const char* line;
    bool blind, exact;
  };
  const Case cases[] = {
      {"CHAPTER %//", "CHAPTER 1", true, true},  {"CHAPTER %//", "chapter 1", true, false},
      {"CHAPTER %//", "Chapter 1", true, false}, {"第%节Ab//", "第一节aB", true, false},
      {"第%节Ab//", "第一节Ab", true, true},     {"阿拉伯数字A//", "12a", true, false},
      {"阿拉伯数字A//", "12A", true, true},      {"第%部分//第%节//", "第二节", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " | " + c.line);
    EXPECT_EQ(RuleList(G(c.rules)).matches(G(c.line)), c.blind);
    EXPECT_EQ(RuleList(G(c.rules), true).matches(G(c.line)), c.exact);
    EXPECT_EQ(mark3match(G(c.rules), G(c.line), true), c.exact ? 1 : 0);
  }
}

// A rule list compiled once gives, line after line, the answers of a fresh compilation.
TEST(RuleListReuse, OneCompilationServesEveryLine) {
  std::vector<RuleCase> all(std::begin(kRuleCases), std::end(kRuleCases));
  all.insert(all.end(), std::begin(kOwnRuleCases), std::end(kOwnRuleCases));
  for (const RuleCase& rc : all) {
    const std::string rules = G(rc.rules);
    const RuleList compiled(rules);
    for (const RuleCase& lc : all) {
      const std::string line = G(lc.line);
      SCOPED_TRACE(std::string(rc.rules) + " | " + lc.line);
      EXPECT_EQ(compiled.matches(line) ? 1 : 0, mark3match(rules, line));
    }
  }
}

// The keyword 第%部分 is found only where a character begins; the other keywords by plain
// byte search, even on the second byte of a character.
TEST(Keywords, FoundByTheirOwnSearch) {
  const std::string lead = "\x81";  // 81 and the keyword's first byte B5 form one character
  struct Case {
    std::string rules;
    std::string line;
    std::int32_t answer;
    const char* why;
  } cases[] = {
      {lead + G("第%部分//"), G("第一部分"), 0, "第%部分 begins on a second byte"},
      {"a" + G("第%部分//"), G("第一部分"), 1, "after a one-byte character"},
      {lead + G("第%节//"), G("第一节"), 1, "第%节 is found all the same"},
      {"\xB0" + G("目%录//"), G("目录"), 1, "B0 C4 is one character; 目%录 is found"},
      {lead + G("阿拉伯数字、//"), "12" + G("、"), 1, "阿拉伯数字 is found all the same"},
      {lead + G("汉字数字、//"), G("三、"), 1, "汉字数字 is found all the same"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    expect_rules(c.rules, c.line, c.answer);
  }
}

// ---- The number test on its own. ----

struct NumberCase {
  std::string_view separator;
  std::string_view line;
  unsigned char mode;
  std::int32_t answer;
  const char* why;
};

// 一 D2 BB, 十 CA AE, 、 A1 A2, 百 B0 D9.
const NumberCase kNumberCases[] = {
    {"\xA1\xA2"sv, "12\xA1\xA2"sv, 1, 1, "12 before 、"},
    {""sv, "2024"sv, 1, 1, "no separator: the whole line"},
    {""sv, ""sv, 1, 1, "an empty examined text passes"},
    {""sv, ""sv, 2, 1, "an empty examined text passes"},
    {"\xA1\xA2"sv, "\xA1\xA2"sv, 2, 1, "nothing before the separator"},
    {"x"sv, "0123456789x"sv, 1, 1, "every ASCII digit"},
    {"x"sv, "12/x"sv, 1, 0, "/ (2F) is just below the digits"},
    {"x"sv, "12:x"sv, 1, 0, ": (3A) is just above the digits"},
    {"x"sv, "+1x"sv, 1, 0, ""},
    {"x"sv, "1 x"sv, 1, 0, "a blank"},
    {"x"sv, "\xD2\xBBx"sv, 1, 0, "a numeral is no digit in mode 1"},
    {"x"sv, "12x34y"sv, 1, 1, "what follows the separator is never examined"},
    {"A"sv, "12a"sv, 1, 1, "the separator is lower-cased"},
    {"a"sv, "12A"sv, 1, 1, "the line is lower-cased"},
    {"\xA1\xA2"sv, "\xCA\xAE\xD2\xBB\xA1\xA2"sv, 2, 1, "十一"},
    {"\xA1\xA2"sv, "\xCA\xAE\xD2\xBB\xA1\xA2"sv, 0, 1, "every mode but 1 reads numerals"},
    {"\xA1\xA2"sv, "\xCA\xAE\xD2\xBB\xA1\xA2"sv, 3, 1, "every mode but 1 reads numerals"},
    {"\xA1\xA2"sv, "\xCA\xAE\xD2\xBB\xA1\xA2"sv, 255, 1, "every mode but 1 reads numerals"},
    {"\xA1\xA2"sv, "12\xA1\xA2"sv, 0, 0, "digits are no numerals"},
    {"\xA1\xA2"sv, "12\xA1\xA2"sv, 255, 0, "digits are no numerals"},
    {"\xA1\xA2"sv, "\xD2\xBB\xB0\xD9\xA1\xA2"sv, 2, 0, "百 is not in the set"},
    {""sv, "\xCA"sv, 2, 0, "a lead byte at the end is no numeral"},
    {""sv, "\xD2\xBB\xCA"sv, 2, 0, "a lead byte at the end is no numeral"},
    {""sv, "\xD2"sv, 1, 0, "a lead byte is no digit"},
    // The line CA AE | D2 BB | AE D2 (十, 一, then the character AE D2). The separator AE D2
    // first occurs on byte 2, the second byte of 十, which does not count; its next
    // occurrence begins a character, so the examined text is 十一.
    {"\xAE\xD2"sv, "\xCA\xAE\xD2\xBB\xAE\xD2"sv, 2, 1, "the separator is found character-aware"},
    // BB B6 (second byte of 一, first byte of 二) is not a numeral of the set.
    {""sv, "\xD2\xBB\xB6\xFE"sv, 2, 1, "一二"},
    {""sv, "\xBB\xB6"sv, 2, 0, "BB B6 is another character"},
    // A four-byte character (95 32 82 36 = U+20000) holds digits but is no digit string,
    // and no numeral.
    {""sv, "\x95\x32\x82\x36"sv, 1, 0, "a four-byte character is no digit"},
    {""sv, "\x95\x32\x82\x36"sv, 2, 0, "nor a numeral"},
    {""sv, "\xD2\xBB\x95\x32\x82\x36"sv, 2, 0, "一 then a four-byte character"},
    {"\x95\x32\x82\x36"sv, "\xD2\xBB\x95\x32\x82\x36"sv, 2, 1,
     "a four-byte separator ends the numeral"},
    {"2"sv,
     "1\x95\x32\x82\x36"
     "2"sv,
     1, 0, "the separator's digit inside the four-byte character does not count"},
};

class NumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCases, Answer) {
  const NumberCase& c = GetParam();
  SCOPED_TRACE(c.why);
  EXPECT_EQ(numcheck(c.separator, c.line, c.mode), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Bytes, NumberCases, ::testing::ValuesIn(kNumberCases));

// Every numeral of the set passes, and the other digit-like characters do not.
TEST(NumberSet, TheTenNumeralsAndNoOthers) {
  for (const char* numeral : {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"}) {
    SCOPED_TRACE(numeral);
    EXPECT_EQ(numcheck(G("、"), G(numeral) + G("、"), 2), 1);
  }
  for (const char* other : {"零", "〇", "两", "百", "千", "万", "壹", "１"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(numcheck(G("、"), G(other) + G("、"), 2), 0);
  }
}

}  // namespace
}  // namespace filefg
