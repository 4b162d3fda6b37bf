// Chapter renumbering: rewrites the Chinese number of a chapter or section title as three
// Arabic digits (第二十三章 -> 第023章).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace filefg {

// One numeral unit: its value and its two-byte character.
struct TChnnum {
  std::int32_t multiplier;
  std::string unit;
};

// The value of a Chinese numeral of 零..九 and 十 百 千 万; -1 when the text is no numeral,
// 0 for the empty text.
std::int32_t chntonum(std::string_view numeral);

// The title with the number between 第 and 章 (or 第 and 节; or, in a title with neither, 第
// and the first of 回 卷 部 集 册 篇) written as three digits, 1000 and above in full, or the
// title unchanged. A number written digit by digit (一一九, 一〇一: two or more of 〇 ○ 零
// 一..九 alone) is read as its digits; any other by chntonum.
std::string bhtonum(std::string_view title);

}  // namespace filefg
