// The number reader: tables of numbers in every style with the values they must give,
// and of texts that are no numbers and must give -1.
#include <gtest/gtest.h>

#include <string>

#include "gbk.hpp"
#include "heading/numbers.hpp"

namespace filefg {
namespace {

using test::G;

// One row of the style table: the value and the family the reader must report for the text.
struct Case {
  const char* text;  // UTF-8; turned into engine text
  long value;
  NumberStyle style;
};

// Value and style are checked together, so a reader that reaches the right number through the
// wrong family fails. The table fixes some readings that are easy to get wrong: a lone 一 is
// chinese_digits while 十 is chinese, 一百二 gives 102 as written, and 1○1 mixes an ASCII digit with ○
// yet counts as chinese_digits.
TEST(Numbers, EveryStyleGivesItsValue) {
  const Case cases[] = {
      // Positional Chinese numerals.
      {"一", 1, NumberStyle::chinese_digits},
      {"十", 10, NumberStyle::chinese},
      {"十二", 12, NumberStyle::chinese},
      {"二十", 20, NumberStyle::chinese},
      {"一十", 10, NumberStyle::chinese},
      {"一百零五", 105, NumberStyle::chinese},
      {"一百〇五", 105, NumberStyle::chinese},
      {"一百十", 110, NumberStyle::chinese},
      {"一百二十三", 123, NumberStyle::chinese},
      {"一百二", 102, NumberStyle::chinese},  // an omitted 零, read as written
      {"一千零五十", 1050, NumberStyle::chinese},
      {"两千", 2000, NumberStyle::chinese},
      {"两百零一", 201, NumberStyle::chinese},
      {"一万零一", 10001, NumberStyle::chinese},
      {"二十万", 200000, NumberStyle::chinese},
      {"一千二百三十四", 1234, NumberStyle::chinese},
      {"廿一", 21, NumberStyle::chinese},
      {"卅五", 35, NumberStyle::chinese},
      {"卌", 40, NumberStyle::chinese},
      // Traditional and capital characters.
      {"兩千", 2000, NumberStyle::chinese},
      {"一萬零一", 10001, NumberStyle::chinese},
      {"壹佰贰拾叁", 123, NumberStyle::chinese},
      {"貳拾", 20, NumberStyle::chinese},
      {"參", 3, NumberStyle::chinese_digits},
      {"陸仟", 6000, NumberStyle::chinese},
      {"拾", 10, NumberStyle::chinese},
      // Digit by digit.
      {"一一九", 119, NumberStyle::chinese_digits},
      {"一○○", 100, NumberStyle::chinese_digits},
      {"一〇一", 101, NumberStyle::chinese_digits},
      {"一零一", 101, NumberStyle::chinese_digits},
      {"一一零", 110, NumberStyle::chinese_digits},
      {"二○", 20, NumberStyle::chinese_digits},
      {"八三", 83, NumberStyle::chinese_digits},
      {"三零", 30, NumberStyle::chinese_digits},
      // Digits, ASCII and full-width, leading zeros allowed.
      {"7", 7, NumberStyle::digits},
      {"001", 1, NumberStyle::digits},
      {"1234", 1234, NumberStyle::digits},
      {"１２", 12, NumberStyle::digits},
      {"０１", 1, NumberStyle::digits},
      {"1○1", 101, NumberStyle::chinese_digits},
      // Roman numerals.
      {"I", 1, NumberStyle::roman},
      {"IV", 4, NumberStyle::roman},
      {"XIV", 14, NumberStyle::roman},
      {"xlii", 42, NumberStyle::roman},
      {"MCMXCIV", 1994, NumberStyle::roman},
      {"lxxxviii", 88, NumberStyle::roman},
      // English number words and ordinals.
      {"ONE", 1, NumberStyle::words},
      {"Fifteen", 15, NumberStyle::words},
      {"twenty-one", 21, NumberStyle::words},
      {"Twenty One", 21, NumberStyle::words},
      {"FIRST", 1, NumberStyle::words},
      {"TWELFTH", 12, NumberStyle::words},
      {"twentieth", 20, NumberStyle::words},
      {"Twenty-First", 21, NumberStyle::words},
      {"one hundred and one", 101, NumberStyle::words},
      {"hundredth", 100, NumberStyle::words},
      {"zero", 0, NumberStyle::words},
      {"21st", 21, NumberStyle::words},
      {"2nd", 2, NumberStyle::words},
      {"3rd", 3, NumberStyle::words},
      {"11th", 11, NumberStyle::words},
      {"12th", 12, NumberStyle::words},
  };
  // read_number gives both value and style; heading_number must give the same value.
  for (const Case& c : cases) {
    const NumberRead r = read_number(G(c.text));
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.style, c.style) << c.text;
    EXPECT_EQ(heading_number(G(c.text)), c.value) << c.text;
  }
}

// Every text here must give -1 from heading_number and the style none from read_number. They cover
// repeated or misplaced units (十百, 三十三十), families mixed in one text (one two, 12nd, １a),
// malformed Roman numerals (IIII, VX, and Xiv with mixed case, although lower-case xlii is read),
// lone joiners (and, twenty-), and texts such as 123456789 and 一亿.
TEST(Numbers, TextsThatAreNoNumber) {
  const char* none[] = {
      "",
      "第",
      "十百",
      "百百",
      "一二百",
      "一百二三",
      "三十三十",
      "万",
      "一万二万",
      "二廿",
      "一个",
      "十分",
      "abc",
      "from",
      "of",
      "IIII",
      "IC",
      "Xiv",
      "VX",
      "one two",
      "twenty thirty",
      "first second",
      "and",
      "one and",
      "zero one",
      "12nd",
      "1th",
      "2st",
      "twenty-",
      "-one",
      "one--two",
      "1.5",
      "１a",
      "123456789",
      "一亿",
  };
  for (const char* t : none) {
    EXPECT_EQ(heading_number(G(t)), -1) << t;
    EXPECT_EQ(read_number(G(t)).style, NumberStyle::none) << t;
  }
}

// Each family reader accepts only its own family and gives -1 for another's text. digits_value
// also reads full-width digits with leading zeros. read_chinese_number rejects Roman letters, yet
// reports the digits style for 12.
TEST(Numbers, EachFamilyAlone) {
  EXPECT_EQ(digits_value(G("００７")), 7);
  EXPECT_EQ(digits_value(G("七")), -1);
  EXPECT_EQ(roman_value("XII"), 12);
  EXPECT_EQ(roman_value("twelve"), -1);
  EXPECT_EQ(english_number_value("twelve"), 12);
  EXPECT_EQ(english_number_value("XII"), -1);
  EXPECT_EQ(read_chinese_number(G("XII")).value, -1);
  EXPECT_EQ(read_chinese_number(G("12")).style, NumberStyle::digits);
}

// chinese_number_run returns how many bytes the leading run of numerals covers. It is compared
// with the size of the expected run converted by G, so both lengths count the same bytes.
TEST(Numbers, TheRunOfNumeralsAtTheStart) {
  struct Run {
    const char* text;
    const char* run;  // the part the run covers
  };
  const Run runs[] = {
      {"一百二十三回 标题", "一百二十三"},
      {"12章", "12"},
      {"十分好", "十"},
      {"第一章", ""},
      {"１２、", "１２"},
      {"一○○回", "一○○"},
      {"兩千年", "兩千"},
      {"", ""},
  };
  // The run stops at the first non-numeral: 第一章 gives 0 because it begins with 第. Arabic and
  // full-width digits extend a run, but 分 and 年 end it.
  for (const Run& r : runs) EXPECT_EQ(chinese_number_run(G(r.text)), G(r.run).size()) << r.text;
  // With a second argument the run is cut short: ten numerals are available, yet the result is 6.
  EXPECT_EQ(chinese_number_run(G("一二三四五六七八九十"), 6), 6u);
  // The position is a byte offset: 十 begins at 2 because 第 takes two bytes.
  EXPECT_TRUE(is_chinese_numeral_at(G("第十"), 2));
  EXPECT_FALSE(is_chinese_numeral_at(G("第十"), 0));
  EXPECT_FALSE(is_chinese_numeral_at("12", 0));  // digits are no numeral characters
  // The list of the characters agrees with the reader.
  const auto chars = chinese_numeral_characters();
  // The list must hold at least 39 characters. Each must be two bytes long and recognised at
  // offset 0, so the list cannot name a character the reader rejects.
  EXPECT_GE(chars.size(), 39u);
  for (std::string_view c : chars) {
    EXPECT_EQ(c.size(), 2u);
    EXPECT_TRUE(is_chinese_numeral_at(c, 0));
  }
}

}  // namespace
}  // namespace filefg
