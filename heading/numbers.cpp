// The number reader: a table of the Chinese numeral characters in code page 936 (GB18030
// for those GBK lacks), a positional reader that checks the order of units, and readers of
// digits, Roman numerals and English number words.
#include "heading/numbers.hpp"

#include <array>
#include <cstdint>

namespace filefg {

namespace {

using namespace std::string_view_literals;

// One entry of the numeral table: the character's two bytes, the value it adds, and the kind that
// decides how read_chinese_number combines it with its neighbours.
struct ChineseNumeral {
  enum Kind : unsigned char { digit, unit, myriad, tens };
  std::string_view bytes;
  long value;
  Kind kind;
};

// Digits, the units 十 百 千 (and their capitals), the myriads 万 亿, and the tens 廿 卅 卌.
constexpr ChineseNumeral kNumerals[] = {
    {"\xA9\x96"sv, 0, ChineseNumeral::digit},           // 〇
    {"\xA1\xF0"sv, 0, ChineseNumeral::digit},           // ○
    {"\xC1\xE3"sv, 0, ChineseNumeral::digit},           // 零
    {"\xD2\xBB"sv, 1, ChineseNumeral::digit},           // 一
    {"\xB6\xFE"sv, 2, ChineseNumeral::digit},           // 二
    {"\xC1\xBD"sv, 2, ChineseNumeral::digit},           // 两
    {"\x83\xC9"sv, 2, ChineseNumeral::digit},           // 兩
    {"\xC8\xFD"sv, 3, ChineseNumeral::digit},           // 三
    {"\xCB\xC4"sv, 4, ChineseNumeral::digit},           // 四
    {"\xCE\xE5"sv, 5, ChineseNumeral::digit},           // 五
    {"\xC1\xF9"sv, 6, ChineseNumeral::digit},           // 六
    {"\xC6\xDF"sv, 7, ChineseNumeral::digit},           // 七
    {"\xB0\xCB"sv, 8, ChineseNumeral::digit},           // 八
    {"\xBE\xC5"sv, 9, ChineseNumeral::digit},           // 九
    {"\xD2\xBC"sv, 1, ChineseNumeral::digit},           // 壹
    {"\xB7\xA1"sv, 2, ChineseNumeral::digit},           // 贰
    {"\xD9\x45"sv, 2, ChineseNumeral::digit},           // 貳
    {"\xC8\xFE"sv, 3, ChineseNumeral::digit},           // 叁
    {"\x85\xA2"sv, 3, ChineseNumeral::digit},           // 參
    {"\xCB\xC1"sv, 4, ChineseNumeral::digit},           // 肆
    {"\xCE\xE9"sv, 5, ChineseNumeral::digit},           // 伍
    {"\xC2\xBD"sv, 6, ChineseNumeral::digit},           // 陆
    {"\xEA\x91"sv, 6, ChineseNumeral::digit},           // 陸
    {"\xC6\xE2"sv, 7, ChineseNumeral::digit},           // 柒
    {"\xB0\xC6"sv, 8, ChineseNumeral::digit},           // 捌
    {"\xBE\xC1"sv, 9, ChineseNumeral::digit},           // 玖
    {"\xCA\xAE"sv, 10, ChineseNumeral::unit},           // 十
    {"\xCA\xB0"sv, 10, ChineseNumeral::unit},           // 拾
    {"\xB0\xD9"sv, 100, ChineseNumeral::unit},          // 百
    {"\xB0\xDB"sv, 100, ChineseNumeral::unit},          // 佰
    {"\xC7\xA7"sv, 1000, ChineseNumeral::unit},         // 千
    {"\xC7\xAA"sv, 1000, ChineseNumeral::unit},         // 仟
    {"\xCD\xF2"sv, 10000, ChineseNumeral::myriad},      // 万
    {"\xC8\x66"sv, 10000, ChineseNumeral::myriad},      // 萬
    {"\xD2\xDA"sv, 100000000, ChineseNumeral::myriad},  // 亿
    {"\x83\x7C"sv, 100000000, ChineseNumeral::myriad},  // 億
    {"\xD8\xA5"sv, 20, ChineseNumeral::tens},           // 廿
    {"\xD8\xA6"sv, 30, ChineseNumeral::tens},           // 卅
    {"\x85\x63"sv, 40, ChineseNumeral::tens},           // 卌
};

// Each numeral's place in kNumerals plus one (0: none), by (lead - 80) << 8 | trail: every
// character of a heading's number is looked up, and its end (章, 回) as well.
constexpr auto kNumeralIndex = [] {
  // A row for each lead byte from 0x81 to 0xFE, at rows 1 to 0x7E, with 256 trail slots each; row
  // 0 is never filled, since numeral_at turns lead 0x80 away. The entries are one-based indices so
  // that the zero-filled array means "no numeral".
  std::array<std::uint8_t, 0x7F00> index{};
  for (std::size_t k = 0; k < std::size(kNumerals); ++k) {
    const auto lead = static_cast<unsigned char>(kNumerals[k].bytes[0]);
    const auto trail = static_cast<unsigned char>(kNumerals[k].bytes[1]);
    index[(lead - 0x80u) << 8 | trail] = static_cast<std::uint8_t>(k + 1);
  }
  return index;
}();

// Looks up the two bytes at s[i] in the index. It returns null when fewer than two bytes remain or
// the lead byte lies outside 0x81..0xFE, so the index is never read out of range.
const ChineseNumeral* numeral_at(std::string_view s, std::size_t i) noexcept {
  if (i + 1 >= s.size()) return nullptr;
  const auto lead = static_cast<unsigned char>(s[i]), trail = static_cast<unsigned char>(s[i + 1]);
  if (lead <= 0x80 || lead == 0xFF) return nullptr;
  const std::uint8_t k = kNumeralIndex[(lead - 0x80u) << 8 | trail];
  return k ? &kNumerals[k - 1] : nullptr;
}

// A digit at s[i], ASCII (one byte) or full-width (A3 B0..A3 B9, two); -1 when none.
int digit_at(std::string_view s, std::size_t i, std::size_t& len) noexcept {
  // Precondition: i < s.size(). On a hit, len receives the byte count to step over; it is left as
  // it was otherwise.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= '0' && c <= '9') {
    len = 1;
    return c - '0';
  }
  if (c == 0xA3 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d >= 0xB0 && d <= 0xB9) {
      len = 2;
      return d - 0xB0;
    }
  }
  return -1;
}

// Folds only ASCII capitals, so bytes of two-byte characters pass through unchanged.
char lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

// True when a numeral of the table starts at byte i. Digits, ASCII or full-width, are not counted
// here.
bool is_chinese_numeral_at(std::string_view text, std::size_t i) noexcept {
  return numeral_at(text, i) != nullptr;
}

std::span<const std::string_view> chinese_numeral_characters() noexcept {
  // The table's characters in table order, built once; the span refers to this static array and
  // stays valid for the life of the program.
  static constexpr auto kCharacters = [] {
    std::array<std::string_view, std::size(kNumerals)> a{};
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = kNumerals[k].bytes;
    return a;
  }();
  return kCharacters;
}

// The length in bytes of the leading run of digits and table numerals in text. A character that
// starts before limit is taken whole, so a two-byte character starting at limit - 1 makes the
// result limit + 1.
std::size_t chinese_number_run(std::string_view text, std::size_t limit) noexcept {
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    std::size_t len = 0;
    if (digit_at(text, i, len) >= 0)
      i += len;
    else if (numeral_at(text, i))
      i += 2;
    else
      break;
  }
  return i;
}

// ASCII and full-width digits may be mixed. Any other byte, or a value above kMaxHeadingNumber,
// gives -1. The bound is checked after each digit, so the multiplication never overflows.
long digits_value(std::string_view text) noexcept {
  if (text.empty()) return -1;
  long v = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    const int d = digit_at(text, i, len);
    if (d < 0) return -1;
    v = v * 10 + d;
    if (v > kMaxHeadingNumber) return -1;
    i += len;
    ++n;
  }
  return n ? v : -1;
}

NumberRead read_chinese_number(std::string_view text) noexcept {
  if (text.empty()) return {};
  // The characters as tokens: value and kind (a digit of either script is a digit).
  struct Token {
    long value;
    ChineseNumeral::Kind kind;
  };
  // At most 24 characters are read; a longer text yields the empty NumberRead.
  std::array<Token, 24> tokens{};
  std::size_t count = 0;
  bool positional = false, any_chinese = false;
  for (std::size_t i = 0; i < text.size();) {
    if (count == tokens.size()) return {};
    std::size_t len = 0;
    if (const int d = digit_at(text, i, len); d >= 0) {
      tokens[count++] = {d, ChineseNumeral::digit};
      i += len;
    } else if (const ChineseNumeral* n = numeral_at(text, i)) {
      tokens[count++] = {n->value, n->kind};
      // Any unit, myriad or tens character makes the number positional. Digits alone, including 零
      // and 〇, are read place by place instead.
      positional = positional || n->kind != ChineseNumeral::digit;
      any_chinese = true;
      i += 2;
    } else {
      return {};
    }
  }
  if (!positional) {
    // 一一九, 一○○, 001: one digit after another.
    if (count > 8) return {};
    long v = 0;
    for (std::size_t k = 0; k < count; ++k) v = v * 10 + tokens[k].value;
    return {v, any_chinese ? NumberStyle::chinese_digits : NumberStyle::digits};
  }
  // 一百零五, 十二, 两千, 一万零一, 廿一: a digit times the unit after it, units falling
  // within each myriad group, myriads falling too; 零 only stands between.
  long total = 0, group = 0, pending = -1;
  // Both start above every real unit and myriad, so the first unit and the first myriad always
  // pass the "falling" test.
  long last_unit = 10000, last_myriad = 1000000000L;
  for (std::size_t k = 0; k < count; ++k) {
    const Token t = tokens[k];
    switch (t.kind) {
      case ChineseNumeral::digit:
        if (t.value == 0) {
          // Example 一百零五: 一 sets pending 1; 百 adds 1*100 to group and clears pending; 零 is skipped
          // because nothing is pending; 五 sets pending 5, which the end adds, giving 105.
          if (pending > 0) return {};  // 三零 inside a positional number
          break;
        }
        if (pending >= 0) return {};  // two digits in a row: 一二百
        pending = t.value;
        break;
      case ChineseNumeral::unit:
        if (t.value >= last_unit) return {};  // 十百, 百百
        // A unit with no digit before it counts once: 十二 gives 10 and then 2, so 12.
        group += (pending >= 0 ? pending : 1) * t.value;
        last_unit = t.value;
        pending = -1;
        break;
      case ChineseNumeral::tens:
        // 廿 卅 卌 take no digit before them and must follow a unit above ten, or none at all. Thus
        // 一百廿一 reads as 121, while 十廿 is refused.
        if (pending >= 0 || last_unit <= 10) return {};
        group += t.value;
        last_unit = 10;
        break;
      case ChineseNumeral::myriad:
        if (pending >= 0) group += pending;
        pending = -1;
        // A myriad needs a nonzero group before it and must be smaller than the previous myriad.
        // Example 一万零一: group 1 times 10000 gives total 10000; the unit order resets, and the
        // final 一 gives 10001.
        if (group == 0 || t.value >= last_myriad) return {};
        total += group * t.value;
        if (total > kMaxHeadingNumber) return {};
        group = 0;
        last_unit = 10000;
        last_myriad = t.value;
        break;
    }
  }
  if (pending >= 0) group += pending;
  const long v = total + group;
  if (v > kMaxHeadingNumber) return {};
  return {v, NumberStyle::chinese};
}

long roman_value(std::string_view text) noexcept {
  // Texts longer than 15 bytes are refused before any summing. All letters must share the case of
  // the first.
  if (text.empty() || text.size() > 15) return -1;
  const bool upper = text[0] >= 'A' && text[0] <= 'Z';
  auto digit = [](char c) -> int {
    switch (c) {
      case 'i':
        return 1;
      case 'v':
        return 5;
      case 'x':
        return 10;
      case 'l':
        return 50;
      case 'c':
        return 100;
      case 'd':
        return 500;
      case 'm':
        return 1000;
      default:
        return 0;
    }
  };
  long total = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if ((c >= 'A' && c <= 'Z') != upper) return -1;
    const int v = digit(lower(c));
    if (v == 0) return -1;
    const int next = k + 1 < text.size() ? digit(lower(text[k + 1])) : 0;
    // A letter followed by a larger one is subtracted: in "xiv", x adds 10, i subtracts 1 before
    // v, and v adds 5, giving 14.
    total += v < next ? -v : v;
  }
  if (total <= 0 || total > 4999) return -1;
  // Only the usual form counts: the value written back must be the text.
  static constexpr std::array<std::pair<int, std::string_view>, 13> kForms = {{{1000, "m"},
                                                                               {900, "cm"},
                                                                               {500, "d"},
                                                                               {400, "cd"},
                                                                               {100, "c"},
                                                                               {90, "xc"},
                                                                               {50, "l"},
                                                                               {40, "xl"},
                                                                               {10, "x"},
                                                                               {9, "ix"},
                                                                               {5, "v"},
                                                                               {4, "iv"},
                                                                               {1, "i"}}};
  // The total is written back in standard form and compared with the text letter by letter. "iiii"
  // sums to 4, but the form of 4 is "iv", so the second letter fails and -1 results; "mcmxc"
  // writes back as itself, so 1990 is returned.
  long rest = total;
  std::size_t at = 0;
  for (const auto& [value, form] : kForms) {
    while (rest >= value) {
      for (char f : form) {
        if (at >= text.size() || lower(text[at]) != f) return -1;
        ++at;
      }
      rest -= value;
    }
  }
  return at == text.size() ? total : -1;
}

long english_number_value(std::string_view text) noexcept {
  if (text.empty() || text.size() > 48) return -1;
  // Digits, or digits with an ordinal ending: 21st, 2nd, 3rd, 4th.
  std::size_t d = 0;
  while (d < text.size() && text[d] >= '0' && text[d] <= '9') ++d;
  if (d > 0) {
    // More than eight digits are refused, which keeps v well inside long.
    if (d > 8) return -1;
    long v = 0;
    for (std::size_t k = 0; k < d; ++k) v = v * 10 + (text[k] - '0');
    if (d == text.size()) return v;
    if (text.size() != d + 2) return -1;
    const char a = lower(text[d]), b = lower(text[d + 1]);
    // 11 to 13, and 111, 212 and so on, take "th"; otherwise the last digit decides. Example: 21
    // gives 21 % 100 = 21, not a teen, and 21 % 10 = 1, so only "21st" is accepted. 112 is a teen,
    // so only "112th" is accepted.
    const bool teen = (v % 100) / 10 == 1;
    const char* want = teen ? "th"
                            : (v % 10 == 1   ? "st"
                               : v % 10 == 2 ? "nd"
                               : v % 10 == 3 ? "rd"
                                             : "th");
    return a == want[0] && b == want[1] ? v : -1;
  }
  static constexpr std::array<std::string_view, 20> kOnes = {
      "zero",     "one",     "two",     "three",     "four",     "five",    "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static constexpr std::array<std::string_view, 20> kOrdinals = {
      "zeroth",    "first",     "second",      "third",      "fourth",
      "fifth",     "sixth",     "seventh",     "eighth",     "ninth",
      "tenth",     "eleventh",  "twelfth",     "thirteenth", "fourteenth",
      "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
  static constexpr std::array<std::string_view, 8> kTens = {
      "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
  static constexpr std::array<std::string_view, 8> kTenths = {
      "twentieth", "thirtieth",  "fortieth",  "fiftieth",
      "sixtieth",  "seventieth", "eightieth", "ninetieth"};
  // The 48-byte bound checked on entry keeps the lower-cased copy inside this buffer.
  std::array<char, 48> buf{};
  for (std::size_t k = 0; k < text.size(); ++k) buf[k] = lower(text[k]);
  const std::string_view t(buf.data(), text.size());
  if (t.front() == '-' || t.front() == ' ' || t.back() == '-' || t.back() == ' ') return -1;

  long total = 0, current = 0;
  bool ordinal_seen = false, any = false, and_seen = false;
  std::size_t from = 0;
  while (from < t.size()) {
    std::size_t to = from;
    while (to < t.size() && t[to] != '-' && t[to] != ' ') ++to;
    const std::string_view part = t.substr(from, to - from);
    from = to + 1;
    if (part.empty()) return -1;  // two separators in a row, or one at an end
    if (ordinal_seen) return -1;  // an ordinal ends the number
    if (part == "and") {
      // "and" must follow some word, may appear only once, and may not be the last word.
      if (!any || and_seen || from >= t.size()) return -1;  // "and" joins two parts
      and_seen = true;
      continue;
    }
    long v = -1;
    bool tens = false;
    for (std::size_t k = 0; k < kOnes.size() && v < 0; ++k) {
      if (part == kOnes[k]) v = static_cast<long>(k);
      // Both tables are tried at the same index, so "first" is found in the same pass that would
      // have found "one".
      if (part == kOrdinals[k]) {
        v = static_cast<long>(k);
        ordinal_seen = true;
      }
    }
    for (std::size_t k = 0; k < kTens.size() && v < 0; ++k) {
      if (part == kTens[k] || part == kTenths[k]) {
        v = static_cast<long>(20 + 10 * k);
        tens = true;
        ordinal_seen = part == kTenths[k];
      }
    }
    if (v >= 0) {
      const long below_hundred = current % 100;
      // "twenty one" but not "one two", "twenty thirty" or "zero one".
      if (tens ? below_hundred != 0
               : (below_hundred != 0 && (below_hundred < 20 || below_hundred % 10 != 0)))
        return -1;
      // Zero is accepted only as the whole text.
      if (v == 0 && (any || t.size() != part.size())) return -1;
      current += v;
    } else if (part == "hundred" || part == "hundredth") {
      if (current >= 100) return -1;
      // "hundred" multiplies what precedes it, or 1 when nothing does. "one hundred and five"
      // gives 100, then adds 5 for 105.
      current = (current == 0 ? 1 : current) * 100;
      ordinal_seen = part == "hundredth";
    } else if (part == "thousand" || part == "thousandth") {
      // Only one "thousand" is allowed, and whatever came before it moves into total. "two
      // thousand three hundred" gives 2000 + 300 = 2300.
      if (total > 0 || current >= 1000) return -1;
      total = (current == 0 ? 1 : current) * 1000;
      current = 0;
      ordinal_seen = part == "thousandth";
    } else {
      return -1;
    }
    any = true;
  }
  if (!any) return -1;
  return total + current;
}

// Tried in order: digits and Chinese numerals, then Roman numerals, then English words. "10" is
// therefore read as digits, and a lone "i" as the Roman 1.
NumberRead read_number(std::string_view text) noexcept {
  if (text.empty()) return {};
  if (const NumberRead c = read_chinese_number(text); c.value >= 0) return c;
  if (const long r = roman_value(text); r >= 0) return {r, NumberStyle::roman};
  if (const long w = english_number_value(text); w >= 0) return {w, NumberStyle::words};
  return {};
}

}  // namespace filefg
