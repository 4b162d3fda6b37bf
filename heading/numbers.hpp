// The number reader: heading numbers in every style books write them, in engine text.
// Chinese numerals positional (一百二十三, 十二, 两千, 一万零一, 廿一) or digit by digit
// (一一九, 一○○, 一〇一), in simplified, traditional (兩, 萬) and capital (壹贰叁, 貳 參 陸)
// characters; ASCII and full-width digits with leading zeros (001, １２); Roman numerals
// (IV, xlii); English number words and ordinals (ONE, twenty-one, FIRST, twentieth, 21st).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace filefg {

// The style a number was written in.
enum class NumberStyle : unsigned char {
  none,            // no number
  chinese,         // positional Chinese numerals: 一百二十三, 十二, 壹佰贰拾
  chinese_digits,  // Chinese digits one after another: 一一九, 一○○
  digits,          // ASCII or full-width digits: 7, 001, １２
  roman,           // Roman numerals in one case: XIV, xlii
  words,           // English number words and ordinals: ONE, twenty-one, FIFTH, 21st
};

struct NumberRead {
  long value = -1;  // -1: the text is no number
  NumberStyle style = NumberStyle::none;
};

// Numbers above this are no heading numbers: -1.
inline constexpr long kMaxHeadingNumber = 99'999'999;

// The whole text (engine text, nothing around it) read as one number of any style; -1
// and none when it is none, is empty or is too large.
NumberRead read_number(std::string_view text) noexcept;
inline long heading_number(std::string_view text) noexcept {
  return read_number(text).value;
}

// The whole text as Chinese numerals, ASCII and full-width digits allowed among them
// (一○1 is 101). Positional numerals must be well formed: 十百, 一二百 and 百万千 are none.
// An omitted 零 is read as written: 一百二 is 102.
NumberRead read_chinese_number(std::string_view text) noexcept;

// The whole text as ASCII or full-width digits.
long digits_value(std::string_view text) noexcept;

// The whole text as a Roman numeral in its usual form (IIII and IC are none), all in
// upper or all in lower case.
long roman_value(std::string_view text) noexcept;

// The whole text as English number words (cardinals or ordinals, parts joined by hyphens
// or blanks, "and" allowed before the last part) or digits with st/nd/rd/th.
long english_number_value(std::string_view text) noexcept;

// The length in bytes of the run at the start of `text` of characters that can make a
// Chinese number (numerals, units, ASCII and full-width digits); at most `limit` bytes.
std::size_t chinese_number_run(std::string_view text, std::size_t limit = 32) noexcept;

// True when the character at text[i] is a Chinese numeral or unit (not a digit).
bool is_chinese_numeral_at(std::string_view text, std::size_t i) noexcept;

// Every Chinese numeral and unit character the reader knows, two bytes each.
std::span<const std::string_view> chinese_numeral_characters() noexcept;

}  // namespace filefg
