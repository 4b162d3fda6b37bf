// Tests of chapter renumbering: reading Chinese numerals, and rewriting the number of a
// chapter or section title as three digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "gbk.hpp"
#include "heading/numbering.hpp"

namespace filefg {
namespace {

using namespace std::string_view_literals;
using test::G;

struct NumeralCase {
  const char* numeral;
  std::int32_t value;
  const char* why;
};

const NumeralCase kNumeralCases[] = {
    {"二十三", 23, ""},
    {"十二", 12, "a leading 十 counts as ten"},
    {"十", 10, ""},
    {"二十", 20, ""},
    {"一百零五", 105, "one 零 is passed over"},
    {"一千零一", 1001, ""},
    {"一万二千", 12000, ""},
    {"九万九千九百九十九", 99999, ""},
    {"一百一", 101, "a lone last digit counts as ones"},
    {"二百五", 205, "a lone last digit counts as ones"},
    {"一二三", 4, "a digit after a digit: the second one is passed over as a non-unit"},
    {"零五", 5, ""},
    {"零零五", -1, "a second 零 in a row is no digit"},
    {"一百零", -1, "零 with nothing behind it"},
    {"一百十", -1, "two units in a row"},
    {"十万", -1, "万 after the leading 十 is no digit"},
    {"百", -1, "a unit alone"},
    {"两", -1, "两 is no digit"},
    {"〇", -1, "〇 is no digit"},
    {"12", -1, "Arabic digits are no digits"},
    {"３", -1, "full-width digits are no digits"},
    {"三 十", 3, "the space shifts the reading by one byte"},
    {"", 0, "the empty text"},
    {"零", -1, "零 alone"},
    {"九", 9, ""},
    {"五十万", -1, "万 stands where a digit is expected"},
};

class NumeralCases : public ::testing::TestWithParam<NumeralCase> {};

TEST_P(NumeralCases, Value) {
  const NumeralCase& c = GetParam();
  SCOPED_TRACE(std::string(c.numeral) + " | " + c.why);
  EXPECT_EQ(chntonum(G(c.numeral)), c.value);
}

INSTANTIATE_TEST_SUITE_P(Documented, NumeralCases, ::testing::ValuesIn(kNumeralCases));

// One-byte characters shift the two-byte steps; reading never goes past the end.
TEST(NumeralBytes, OddLengths) {
  EXPECT_EQ(chntonum(G("三") + "a"), 3);      // 三, then "a" passed over as a non-unit
  EXPECT_EQ(chntonum("a" + G("三")), -1);     // "a" and the first byte of 三 are no digit
  EXPECT_EQ(chntonum("\xCA"sv), 0);           // one byte: the loop never starts
  EXPECT_EQ(chntonum(G("十") + "\xD2"), 10);  // the loop stops before a lone last byte
  EXPECT_EQ(chntonum(G("十二") + "\xD2"), 12);
  // A four-byte character (U+20000) behind a digit is passed over whole, as a pair is; it
  // is never a digit.
  const std::string four = "\x95\x32\x82\x36";
  EXPECT_EQ(chntonum(G("三") + four), 3);
  EXPECT_EQ(chntonum(G("三") + four + G("二")), 5);
  EXPECT_EQ(chntonum(four + G("三")), -1);
  EXPECT_EQ(bhtonum(G("第三") + four + G("章")), G("第003章"));
  EXPECT_EQ(bhtonum(G("第") + four + G("章")), G("第") + four + G("章"));
  EXPECT_EQ(bhtonum(four + G("第二章")), four + G("第002章"));
}

struct TitleCase {
  const char* title;
  const char* result;  // nullptr: unchanged
  const char* why;
};

const TitleCase kTitleCases[] = {
    {"第一章 开始", "第001章 开始", ""},
    {"第二十三章", "第023章", ""},
    {"第十章", "第010章", ""},
    {"第一百零五章 回家", "第105章 回家", ""},
    {"第 三 章", "第003章", "spaces in a chapter number are removed"},
    {"第　三　章", "第003章", "full-width spaces in a chapter number are removed"},
    {"第三节", "第003节", ""},
    {"第 三 节", nullptr, "a section number keeps its spaces"},
    {"第三 节", "第003节", "a space after the digit is passed over"},
    {"第九十九节", "第099节", ""},
    {"第12章", nullptr, "Arabic digits are no numeral"},
    {"第一章第二节", "第001章第二节", "the chapter form only"},
    {"第一千二百三十四章", "第1234章", "four digits and more in full"},
    {"第一万章", "第10000章", "four digits and more in full"},
    {"第一千零一章", "第1001章", "not chapter 1"},
    {"第一千章 终", "第1000章 终", "the first number of four digits"},
    {"第九百九十九章", "第999章", "the last number of three digits"},
    {"第一万二千节", "第12000节", "sections alike"},
    {"第一卷第二章", nullptr, "the numeral 一卷第二 is no numeral"},
    {"章第三节", nullptr, "the chapter form is taken, its numeral is empty"},
    {"第章", nullptr, ""},
    {"第三部分", nullptr, ""},
    {"序章", nullptr, ""},
    {"正文 第二十章 风云", "正文 第020章 风云", "the prefix keeps what stands before 第"},
    {"第二节第三章", nullptr, "the chapter numeral 二节第三 is no numeral"},
    {"第零章", nullptr, "零 alone is no numeral"},
    {"第 章", nullptr, "spaces only: the numeral is empty, its value 0"},
    {"", nullptr, "the empty title"},
    // Without 章 or 节, the chapter of classical novels and the volume words.
    {"第一回 宴桃园豪杰三结义", "第001回 宴桃园豪杰三结义", "回, the chapter of classical novels"},
    {"第一百二十回", "第120回", ""},
    {"第一千零一回", "第1001回", "four digits in full"},
    {"第 十 回", "第010回", "spaces removed as in a chapter number"},
    {"第1回", nullptr, "Arabic digits are no numeral"},
    {"第三卷 出山", "第003卷 出山", "a volume"},
    {"第二部 风云", "第002部 风云", ""},
    {"第三集", "第003集", ""},
    {"第四册", "第004册", ""},
    {"第五篇 总论", "第005篇 总论", ""},
    {"第二部分 发展", nullptr, "部 of 部分 is no volume word"},
    {"第一卷 第三回", "第001卷 第三回", "the first word behind 第"},
    {"上卷 第二回", "上卷 第002回", "a word before 第 is not looked at"},
    {"第一回第二节", nullptr, "the section form is taken first: 一回第二 is no numeral"},
    {"第一一九回 中乡魁宝玉却尘缘", "第119回 中乡魁宝玉却尘缘", "digit by digit, not 1+1+9"},
    {"第一零一回", "第101回", "零 as a digit"},
    {"第一〇一章 归", "第101章 归", "〇 as a digit"},
    {"第二○○章", "第200章", "○ as a digit"},
    {"第一二三四五章", "第12345章", "five digits in full"},
    {"第一十一章", "第011章", "a unit among them: read by chntonum as before"},
    {"第二二节 甲", "第022节 甲", "a section too"},
};

class TitleCases : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleCases, Result) {
  const TitleCase& c = GetParam();
  SCOPED_TRACE(std::string(c.title) + " | " + c.why);
  const std::string title = G(c.title);
  EXPECT_EQ(bhtonum(title), c.result ? G(c.result) : title);
}

INSTANTIATE_TEST_SUITE_P(Documented, TitleCases, ::testing::ValuesIn(kTitleCases));

// 第 and 章 count only where a character begins: behind the byte 81, the bytes of 第二章
// pair up differently and neither 第 nor 章 begins a character.
TEST(TitleBytes, CharactersFoundWhereTheyBegin) {
  const std::string shifted = "\x81" + G("第二章");
  EXPECT_EQ(bhtonum(shifted), shifted);
  const std::string plain = "a" + G("第二章");
  EXPECT_EQ(bhtonum(plain), "a" + G("第002章"));
}

}  // namespace
}  // namespace filefg
