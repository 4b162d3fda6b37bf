// Chapter renumbering: reads a Chinese numeral two bytes at a time (a four-byte character
// behind a digit passed over whole), or digit by digit when it is written so, and writes
// the number
// between 第 and 章 (or 节) of a title in Arabic digits, three at least.
#include "heading/numbering.hpp"

#include "text/bytes.hpp"
#include "text/literals.hpp"
#include "text/replace.hpp"

namespace filefg {

namespace {

// The digit 零..九 of the given value.
std::string_view digit_text(std::size_t value) noexcept {
  return lit::kDigits.substr(value * 2, 2);
}

// A numeral written digit by digit, as many books number past a hundred (一一九, 一〇一,
// 二○○): two or more of 〇 ○ 零 一 .. 九 and nothing else, read as its digits; -1 for any
// other text. chntonum would add such digits up (一一九 to 11).
std::int32_t digit_by_digit(std::string_view numeral) noexcept {
  if (numeral.size() < 4 || numeral.size() % 2 != 0 || numeral.size() > 16) return -1;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < numeral.size(); i += 2) {
    const std::string_view two = numeral.substr(i, 2);
    int digit = two == "\xA9\x96" || two == "\xA1\xF0" ? 0 : -1;  // 〇 ○
    for (std::size_t v = 0; v <= 9 && digit < 0; ++v)
      if (two == digit_text(v)) digit = static_cast<int>(v);
    if (digit < 0) return -1;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::int32_t chntonum(std::string_view numeral) {
  const TChnnum units[] = {
      {10, std::string(lit::kShi)},
      {100, std::string(lit::kBai)},
      {1000, std::string(lit::kQian)},
      {10000, std::string(lit::kWan)},
  };
  const std::size_t len = numeral.size();
  // The (at most) two bytes at 1-based position pos; empty past the end.
  auto two_at = [numeral, len](std::size_t pos) {
    return pos - 1 < len ? numeral.substr(pos - 1, 2) : std::string_view{};
  };

  // The sum is kept modulo 2^32, so a very long numeral wraps instead of overflowing.
  std::uint32_t total = 0;
  std::size_t pos = 1;
  if (two_at(1) == lit::kShi) {  // a leading 十 counts as ten
    total = 10;
    pos = 3;
  }
  while (pos < len) {
    std::uint32_t digit = 0;
    std::uint32_t multiplier = 1;
    std::string_view two = two_at(pos);
    // One 零 is passed over; the comparison then goes on from 一, so a second 零 in a row
    // is no digit.
    if (two == digit_text(0)) {
      pos += 2;
      two = two_at(pos);
    }
    for (std::size_t v = 1; v <= 9 && digit == 0; ++v)
      if (two == digit_text(v)) digit = static_cast<std::uint32_t>(v);
    if (digit == 0) return -1;

    // The two bytes behind the digit: a unit, or passed over all the same (a four-byte
    // character there is passed over whole, never read by halves).
    std::size_t step = 2;
    if (pos < len) {
      pos += 2;
      two = two_at(pos);
      for (const TChnnum& u : units) {
        if (two == u.unit) {
          multiplier = static_cast<std::uint32_t>(u.multiplier);
          break;
        }
      }
      if (pos <= len && char_len(numeral, pos - 1) == 4) step = 4;
    }
    pos += step;
    total += digit * multiplier;
  }
  return static_cast<std::int32_t>(total);
}

namespace {

// The 1-based position of the first heading word other than 章 and 节 after the 第 at the
// 1-based position p, character by character; 0 when there is none.
std::size_t other_unit(std::string_view title, std::size_t p) {
  static constexpr std::string_view kUnits[] = {
      "\xBB\xD8",  // 回
      "\xBE\xED",  // 卷
      "\xB2\xBF",  // 部
      "\xBC\xAF",  // 集
      "\xB2\xE1",  // 册
      "\xC6\xAA",  // 篇
  };
  constexpr std::string_view kFen = "\xB7\xD6";  // 分, which makes 部 the word 部分
  for (std::size_t i = p + 1; i < title.size(); i += char_len(title, i)) {
    const std::string_view two = title.substr(i, 2);
    for (std::string_view u : kUnits)
      if (two == u && !(u == kUnits[2] && title.substr(i + 2, 2) == kFen)) return i + 1;
  }
  return 0;
}

}  // namespace

std::string bhtonum(std::string_view title) {
  const std::size_t p = find_char(title, lit::kDi);
  const std::size_t c = find_char(title, lit::kZhang);
  const std::size_t s = find_char(title, lit::kJie);

  // The chapter form wins whenever 第 and 章 are both there, even when it then leaves the
  // title unchanged; the section form is tried only without a 章. A title with neither
  // takes the chapter form with the first of the other heading words behind its 第: 回,
  // the chapter of classical novels, and the volume words 卷 部 集 册 篇 (not 部 of 部分).
  std::size_t end;
  bool chapter;
  if (p > 0 && c > 0) {
    end = c;
    chapter = true;
  } else if (p > 0 && s > 0) {
    end = s;
    chapter = false;
  } else if (p > 0 && (end = other_unit(title, p)) > 0) {
    chapter = true;
  } else {
    return std::string(title);
  }

  std::string numeral;
  if (end > p + 2) numeral = std::string(title.substr(p + 1, end - p - 2));
  if (chapter) {
    // Spaces inside a chapter number are dropped; a section number keeps them.
    numeral = repl_substr(" ", "", numeral);
    numeral = repl_substr(lit::kFullWidthSpace, "", numeral);
  }
  std::int32_t n = digit_by_digit(numeral);
  if (n < 0) n = chntonum(numeral);
  if (n <= 0) return std::string(title);

  // Three digits, with leading zeros, below 1000; a larger number is written in full, so
  // that chapter 1001 does not become chapter 1.
  const std::string padded = n < 1000 ? "000" + std::to_string(n) : std::to_string(n);
  std::string result(title.substr(0, p + 1));
  result.append(padded, n < 1000 ? padded.size() - 3 : 0, std::string::npos);
  result.append(title.substr(end - 1));
  return result;
}

}  // namespace filefg
