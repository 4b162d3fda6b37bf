// Reading one line as a heading shape. The tables of heading words, prefixes and marks
// are code page 936 bytes (GB18030 where GBK lacks the character) with their reading; the
// quick look goes through two bit sets of the character pairs that can begin a shape or
// end one, so that a line of prose costs a few byte comparisons.
#include "plan/line_shapes.hpp"

#include <array>
#include <bitset>
#include <cstring>

#include "heading/numbers.hpp"
#include "text/bytes.hpp"

namespace filefg::plan {

namespace {

using namespace std::string_view_literals;

// ---- Tables. ----

// Chinese heading words after 第 and a number, longest first where one begins another.
struct Unit {
  std::string_view bytes;
  std::uint8_t depth;
  std::uint8_t id;  // simplified and traditional forms share it
};
constexpr Unit kUnits[] = {
    {"\xB2\xBF\xB7\xD6"sv, 6, 1},  // 部分
    {"\xB7\xD6\xB1\xE0"sv, 1, 2},  // 分编
    {"\xB7\xD6\xBE\x8E"sv, 1, 2},  // 分編
    {"\xBE\xED"sv, 0, 3},          // 卷
    {"\xB2\xBF"sv, 0, 4},          // 部
    {"\xB2\xE1"sv, 0, 5},          // 册
    {"\x83\xD4"sv, 0, 5},          // 冊
    {"\xB1\xE0"sv, 0, 6},          // 编
    {"\xBE\x8E"sv, 0, 6},          // 編
    {"\xBC\xAF"sv, 2, 7},          // 集
    {"\xC6\xAA"sv, 2, 8},          // 篇
    {"\xBC\xAD"sv, 2, 9},          // 辑
    {"\xDD\x8B"sv, 2, 9},          // 輯
    {"\xBB\xD8"sv, 4, 10},         // 回
    {"\xD5\xC2"sv, 4, 11},         // 章
    {"\xBB\xB0"sv, 4, 12},         // 话
    {"\xD4\x92"sv, 4, 12},         // 話
    {"\xD5\xDB"sv, 4, 13},         // 折
    {"\xBD\xB2"sv, 4, 14},         // 讲
    {"\xD6\x76"sv, 4, 14},         // 講
    {"\xBD\xDA"sv, 6, 15},         // 节
    {"\xB9\x9D"sv, 6, 15},         // 節
};
constexpr std::uint8_t kJuanId = 3;

// Articles and items of a law: 第N条 opens a paragraph and is never a heading.
constexpr std::string_view kArticles[] = {
    "\xCC\xF5"sv,  // 条
    "\x97\x6C"sv,  // 條
    "\xBF\xEE"sv,  // 款
    "\xCF\xEE"sv,  // 项
    "\xED\x97"sv,  // 項
};

// Words that a heading word begins in running text: 第一回合, 第三集团军, 第二节课.
struct Compound {
  std::uint8_t unit;
  std::string_view next;
};
constexpr Compound kCompounds[] = {
    {10, "\xBA\xCF"sv},  // 回合
    {10, "\xCA\xC2"sv},  // 回事
    {10, "\xCD\xB7"sv},  // 回头
    {10, "\xEE\x5E"sv},  // 回頭
    {7, "\xCD\xC5"sv},   // 集团
    {7, "\x88\x46"sv},   // 集團
    {7, "\xCC\xE5"sv},   // 集体
    {7, "\xF3\x77"sv},   // 集體
    {15, "\xBF\xCE"sv},  // 节课
    {15, "\xD5\x6E"sv},  // 節課
    {15, "\xC4\xBF"sv},  // 节目
    {15, "\xB3\xB5"sv},  // 节车
    {15, "\xDC\x87"sv},  // 節車
    {4, "\xB6\xD3"sv},   // 部队
    {4, "\xEA\xA0"sv},   // 部隊
    {4, "\xC3\xC5"sv},   // 部门
    {4, "\xE9\x54"sv},   // 部門
    {4, "\xB3\xA4"sv},   // 部长
    {4, "\xE9\x4C"sv},   // 部長
    {11, "\xB3\xCC"sv},  // 章程
    {12, "\xCC\xE2"sv},  // 话题
    {12, "\xEE\x7D"sv},  // 話題
    {5, "\xD7\xD3"sv},   // 册子
    {6, "\xBA\xC5"sv},   // 编号
    {6, "\xCC\x96"sv},   // 編號
    {6, "\xBC\xAD"sv},   // 编辑
    {6, "\xDD\x8B"sv},   // 編輯
};

// Words that may stand before 第 on a heading line.
constexpr std::string_view kPrefixes[] = {
    "\xD5\xFD\xCE\xC4"sv,  // 正文
    "\xC9\xCF\xBE\xED"sv,  // 上卷
    "\xD6\xD0\xBE\xED"sv,  // 中卷
    "\xCF\xC2\xBE\xED"sv,  // 下卷
    "\xBE\xED\xC9\xCF"sv,  // 卷上
    "\xBE\xED\xD6\xD0"sv,  // 卷中
    "\xBE\xED\xCF\xC2"sv,  // 卷下
    "\xC9\xCF\xB2\xBF"sv,  // 上部
    "\xD6\xD0\xB2\xBF"sv,  // 中部
    "\xCF\xC2\xB2\xBF"sv,  // 下部
    "\xC9\xCF\xC6\xAA"sv,  // 上篇
    "\xD6\xD0\xC6\xAA"sv,  // 中篇
    "\xCF\xC2\xC6\xAA"sv,  // 下篇
    "\xC9\xCF\xB2\xE1"sv,  // 上册
    "\xD6\xD0\xB2\xE1"sv,  // 中册
    "\xCF\xC2\xB2\xE1"sv,  // 下册
    "\xC9\xCF\x83\xD4"sv,  // 上冊
    "\xCF\xC2\x83\xD4"sv,  // 下冊
};

// Symbols that mark a heading line: ●第一篇, ◎第一章.
constexpr std::string_view kSymbols[] = {
    "\xA1\xF1"sv,  // ●
    "\xA1\xF2"sv,  // ◎
    "\xA1\xF6"sv,  // ■
    "\xA1\xF5"sv,  // □
    "\xA1\xEF"sv,  // ★
    "\xA1\xEE"sv,  // ☆
    "\xA1\xF4"sv,  // ◆
    "\xA1\xF3"sv,  // ◇
    "\xA1\xF8"sv,  // ▲
    "\xA1\xF7"sv,  // △
    "\xA1\xF9"sv,  // ※
    "\xA1\xA4"sv,  // ·
};

// Brackets a heading may stand in: 【第一章】, 〔第一章〕, 《书名》第一章.
constexpr std::string_view kOpenBrackets[] = {
    "\xA1\xBE"sv,  // 【
    "\xA1\xB2"sv,  // 〔
    "\xA1\xB6"sv,  // 《
    "["sv,
};

// Unnumbered parts, longest first where one begins another.
struct Special {
  std::string_view bytes;
  Place place;
  bool single;  // one character: only alone or before a separator and a short title
};
constexpr Special kSpecials[] = {
    {"\xD0\xA8\xD7\xD3"sv, Place::front, false},                      // 楔子
    {"\xD0\xF2\xD5\xC2"sv, Place::front, false},                      // 序章
    {"\xD0\xF2\xC4\xBB"sv, Place::front, false},                      // 序幕
    {"\xD0\xF2\xD1\xD4"sv, Place::front, false},                      // 序言
    {"\xD0\xF2\xC7\xFA"sv, Place::front, false},                      // 序曲
    {"\xD0\xF2"sv, Place::front, true},                               // 序
    {"\xD7\xD4\xD0\xF2"sv, Place::front, false},                      // 自序
    {"\xB4\xFA\xD0\xF2"sv, Place::front, false},                      // 代序
    {"\xD4\xAD\xD0\xF2"sv, Place::front, false},                      // 原序
    {"\xC7\xB0\xD1\xD4"sv, Place::front, false},                      // 前言
    {"\xC7\xB0\xD2\xFD"sv, Place::front, false},                      // 前引
    {"\xD2\xFD\xD7\xD3"sv, Place::front, false},                      // 引子
    {"\xD2\xFD\xD1\xD4"sv, Place::front, false},                      // 引言
    {"\xD2\xFD"sv, Place::front, true},                               // 引
    {"\xD4\xB5\xC6\xF0"sv, Place::front, false},                      // 缘起
    {"\xBE\x89\xC6\xF0"sv, Place::front, false},                      // 緣起
    {"\xCC\xE2\xBC\xC7"sv, Place::front, false},                      // 题记
    {"\xEE\x7D\xD3\x9B"sv, Place::front, false},                      // 題記
    {"\xBF\xAA\xC6\xAA"sv, Place::front, false},                      // 开篇
    {"\xE9\x5F\xC6\xAA"sv, Place::front, false},                      // 開篇
    {"\xD7\xF7\xC6\xB7\xCF\xE0\xB9\xD8"sv, Place::container, false},  // 作品相关
    {"\xD7\xF7\xC6\xB7\xCF\xE0\xEA\x50"sv, Place::container, false},  // 作品相關
    {"\xCE\xB2\xC9\xF9"sv, Place::beside, false},                     // 尾声
    {"\xCE\xB2\xC2\x95"sv, Place::beside, false},                     // 尾聲
    {"\xD6\xD5\xD5\xC2"sv, Place::beside, false},                     // 终章
    {"\xBD\x4B\xD5\xC2"sv, Place::beside, false},                     // 終章
    {"\xB4\xF3\xBD\xE1\xBE\xD6"sv, Place::beside, false},             // 大结局
    {"\xB4\xF3\xBD\x59\xBE\xD6"sv, Place::beside, false},             // 大結局
    {"\xB7\xAC\xCD\xE2\xC6\xAA"sv, Place::beside, false},             // 番外篇
    {"\xB7\xAC\xCD\xE2"sv, Place::beside, false},                     // 番外
    {"\xCD\xE2\xB4\xAB"sv, Place::beside, false},                     // 外传
    {"\xCD\xE2\x82\xF7"sv, Place::beside, false},                     // 外傳
    {"\xC9\xCF\xBC\xDC\xB8\xD0\xD1\xD4"sv, Place::beside, false},     // 上架感言
    {"\xD0\xC2\xCA\xE9\xB8\xD0\xD1\xD4"sv, Place::beside, false},     // 新书感言
    {"\xD0\xC2\x95\xF8\xB8\xD0\xD1\xD4"sv, Place::beside, false},     // 新書感言
    {"\xCD\xEA\xB1\xBE\xB8\xD0\xD1\xD4"sv, Place::beside, false},     // 完本感言
    {"\xB8\xD0\xD1\xD4"sv, Place::beside, false},                     // 感言
    {"\xBA\xF3\xBC\xC7"sv, Place::top, false},                        // 后记
    {"\xE1\xE1\xD3\x9B"sv, Place::top, false},                        // 後記
    {"\xBA\xF3\xD0\xF2"sv, Place::top, false},                        // 后序
    {"\xE1\xE1\xD0\xF2"sv, Place::top, false},                        // 後序
    {"\xB8\xBD\xC2\xBC"sv, Place::top, false},                        // 附录
    {"\xB8\xBD\xE4\x9B"sv, Place::top, false},                        // 附錄
    {"\xB8\xBD\xD4\xF2"sv, Place::top, false},                        // 附则
    {"\xB8\xBD\x84\x74"sv, Place::top, false},                        // 附則
    {"\xB0\xCF"sv, Place::top, true},                                 // 跋
};

// Titles of a table of contents (blanks inside removed before they are compared).
constexpr std::string_view kContentsWords[] = {
    "\xC4\xBF\xC2\xBC"sv,          // 目录
    "\xC4\xBF\xE4\x9B"sv,          // 目錄
    "\xC4\xBF\xB4\xCE"sv,          // 目次
    "\xD7\xDC\xC4\xBF\xC2\xBC"sv,  // 总目录
    "\xBF\x82\xC4\xBF\xE4\x9B"sv,  // 總目錄
};

// English heading words, and English unnumbered parts.
struct EnglishWord {
  std::string_view lowered;
  std::uint8_t depth;
};
constexpr EnglishWord kEnglishWords[] = {
    {"volume"sv, 0}, {"tome"sv, 0},    {"part"sv, 1},    {"book"sv, 1},
    {"act"sv, 2},    {"chapter"sv, 4}, {"letter"sv, 4},  {"stave"sv, 4},
    {"canto"sv, 4},  {"scene"sv, 5},   {"section"sv, 6},
};
struct EnglishSpecial {
  std::string_view lowered;
  Place place;
};
constexpr EnglishSpecial kEnglishSpecials[] = {
    {"prologue"sv, Place::front}, {"preface"sv, Place::front}, {"introduction"sv, Place::front},
    {"foreword"sv, Place::front}, {"prelude"sv, Place::front}, {"proem"sv, Place::front},
    {"epilogue"sv, Place::top},   {"afterword"sv, Place::top}, {"appendix"sv, Place::top},
    {"footnotes"sv, Place::top},  {"notes"sv, Place::top},     {"conclusion"sv, Place::top},
    {"postscript"sv, Place::top}, {"glossary"sv, Place::top},  {"interlude"sv, Place::beside},
};
// Ids of English words and specials in LineShape::word, after the Chinese ones.
constexpr std::uint8_t kEnglishWordBase = 32;
constexpr std::uint8_t kEnglishSpecialBase = 96;

// Marks.
constexpr std::string_view kDi = "\xB5\xDA"sv;         // 第
constexpr std::string_view kDun = "\xA1\xA2"sv;        // 、
constexpr std::string_view kWideDot = "\xA3\xAE"sv;    // ．
constexpr std::string_view kWideClose = "\xA3\xA9"sv;  // ）
constexpr std::string_view kWideOpen = "\xA3\xA8"sv;   // （

// ---- Characters. ----

bool wide_blank_at(std::string_view s, std::size_t i) noexcept {
  return i + 1 < s.size() && s[i] == '\xA1' && s[i + 1] == '\xA1';
}

std::size_t skip_blanks(std::string_view s, std::size_t i) noexcept {
  while (i < s.size()) {
    if (is_blank_or_question(static_cast<unsigned char>(s[i])))
      ++i;
    else if (wide_blank_at(s, i))
      i += 2;
    else
      break;
  }
  return i;
}

// The literals are short and known where this is inlined: the comparison is a load or two.
inline bool at(std::string_view s, std::size_t i, std::string_view lit) noexcept {
  return i <= s.size() && s.size() - i >= lit.size() &&
         std::memcmp(s.data() + i, lit.data(), lit.size()) == 0;
}

// A word of two-byte characters at s[i], blanks allowed between its characters (附　则,
// 楔 子): the end of the match, or 0 when there is none.
std::size_t spaced_at(std::string_view s, std::size_t i, std::string_view word) noexcept {
  for (std::size_t w = 0; w < word.size(); w += 2) {
    if (w > 0) i = skip_blanks(s, i);
    if (!at(s, i, word.substr(w, 2))) return 0;
    i += 2;
  }
  return i;
}

// The length of a separator between a heading's number and its title at s[i], 0 when
// none: blanks, ：: 、 ． . · — － - _ , | and closing brackets.
std::size_t separator_at(std::string_view s, std::size_t i) noexcept {
  if (i >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    switch (c) {
      case '.':
      case ':':
      case '-':
      case '_':
      case ',':
      case '|':
      case ']':
      case ')':
        return 1;
      default:
        return is_blank_or_question(c) ? 1 : 0;
    }
  }
  if (i + 1 >= s.size()) return 0;
  const auto d = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xA1 && (d == 0xA1 || d == 0xA2 || d == 0xA4 || d == 0xAA || d == 0xAB || d == 0xBF ||
                    d == 0xB3 || d == 0xB7 || d == 0xB9 || d == 0xBB))
    return 2;  // blank 、 · — ～ 】 〕 》 」 』
  if (c == 0xA3 && (d == 0xBA || d == 0xAE || d == 0xAD || d == 0xAC || d == 0xA9 || d == 0xDD))
    return 2;  // ： ． － ， ） ］
  return 0;
}

std::size_t skip_separators(std::string_view s, std::size_t i) noexcept {
  while (std::size_t n = separator_at(s, i)) i += n;
  return i;
}

// Sentence marks that end a clause or a sentence, in code page 936.
bool is_stop_at(std::string_view s, std::size_t i) noexcept {
  if (i + 1 >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[i]), d = static_cast<unsigned char>(s[i + 1]);
  return (c == 0xA1 && (d == 0xA3 || d == 0xAD)) ||             // 。 …
         (c == 0xA3 && (d == 0xA1 || d == 0xBF || d == 0xAE));  // ！ ？ ．
}
bool is_comma_at(std::string_view s, std::size_t i) noexcept {
  if (i + 1 >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[i]), d = static_cast<unsigned char>(s[i + 1]);
  return c == 0xA3 && (d == 0xAC || d == 0xBB);  // ， ；
}
// Marks that close a sentence's quotation: ” 」 』.
bool is_closing_quote_at(std::string_view s, std::size_t i) noexcept {
  if (i + 1 >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[i]), d = static_cast<unsigned char>(s[i + 1]);
  return c == 0xA1 && (d == 0xB1 || d == 0xB9 || d == 0xBB);
}

char lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
bool is_letter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) noexcept {
  return is_letter(c) || (c >= '0' && c <= '9');
}

// ---- The bit sets of the quick look. ----

struct PairSets {
  std::bitset<65536> any;      // any of the three below: most lines' first character is none
  std::bitset<65536> start;    // characters that begin a shape whatever follows: 第 ● 【 ...
  std::bitset<65536> numeral;  // Chinese numerals: a shape begins or ends with one
  std::bitset<65536> after;    // what may follow a numeral at a shape's start: 、 ． ） units
  std::bitset<65536> word;     // first characters of words that begin a shape: 楔子 正文 目录
  std::array<bool, 128> ascii_start{};
};

unsigned pair_of(unsigned char a, unsigned char b) noexcept {
  return static_cast<unsigned>(a) << 8 | b;
}
unsigned pair_of(std::string_view two) noexcept {
  return pair_of(static_cast<unsigned char>(two[0]), static_cast<unsigned char>(two[1]));
}

PairSets make_pair_sets() {
  PairSets p;
  for (std::string_view n : chinese_numeral_characters()) {
    p.numeral.set(pair_of(n));
    p.after.set(pair_of(n));
  }
  for (unsigned b = 0xB0; b <= 0xB9; ++b) {  // full-width digits
    p.start.set(0xA3 << 8 | b);
    p.after.set(0xA3 << 8 | b);
  }
  p.start.set(pair_of(kDi));
  p.start.set(pair_of(kWideOpen));
  p.start.set(pair_of("\xA3\xA3"sv));  // ＃
  for (std::string_view s : kSymbols) p.start.set(pair_of(s));
  for (std::string_view s : kOpenBrackets)
    if (s.size() == 2) p.start.set(pair_of(s));
  p.start.set(pair_of(kUnits[3].bytes));  // 卷 before its number: 卷一
  for (std::string_view s : kPrefixes) p.word.set(pair_of(s));
  for (const Special& s : kSpecials) p.word.set(pair_of(s.bytes));
  for (std::string_view s : kContentsWords) p.word.set(pair_of(s));
  for (const Unit& u : kUnits)
    if (u.bytes.size() == 2) p.after.set(pair_of(u.bytes));  // not 分 of 分编: 十分
  for (std::string_view s : {kDun, kWideDot, kWideClose, "\xA1\xA1"sv}) p.after.set(pair_of(s));
  for (char c : std::string_view("#([0123456789"))
    p.ascii_start[static_cast<unsigned char>(c)] = true;
  p.any = p.start | p.numeral | p.word;
  return p;
}

// Made once, when the program starts (its tables are constants).
const PairSets kPairSets = make_pair_sets();

// True when the ASCII word at the start of t may begin an English shape: a heading word,
// a special part, "the", "table", "contents", a number word or a Roman numeral.
bool english_start(std::string_view t) noexcept {
  std::array<char, 16> w{};
  std::size_t n = 0;
  while (n < t.size() && n < w.size() && (is_letter(t[n]) || (n > 0 && t[n] == '-'))) {
    w[n] = lower(t[n]);
    ++n;
  }
  if (n == 0 || n == w.size()) return false;
  const std::string_view word(w.data(), n);
  for (const EnglishWord& e : kEnglishWords)
    if (word == e.lowered) return true;
  for (const EnglishSpecial& e : kEnglishSpecials)
    if (word == e.lowered) return true;
  if (word == "table" || word == "contents") return true;
  if (word == "the") {
    // THE FIRST BOOK: an ordinal must follow.
    std::size_t b = n;
    while (b < t.size() && t[b] == ' ') ++b;
    std::size_t e = b;
    while (e < t.size() && (is_letter(t[e]) || t[e] == '-')) ++e;
    return e > b && english_number_value(t.substr(b, e - b)) >= 0;
  }
  return english_number_value(t.substr(0, n)) >= 0 || roman_value(t.substr(0, n)) >= 0;
}

// True when a short prefix, a blank and 第 begin t: 书名 第一章.
bool di_after_prefix(std::string_view t) noexcept {
  for (std::size_t i = 0; i < t.size() && i <= 14;) {
    if (at(t, i, kDi)) return i > 0;
    i += char_len(t, i);
  }
  return false;
}

// ---- The prose test. ----

// Whether the title after a heading's number reads as a sentence. glued: it follows the
// heading word with no separator (第四回中既将…); english: an English title.
bool reads_as_prose(std::string_view title, bool glued, bool english, bool& runs_on) noexcept {
  runs_on = false;
  if (title.empty()) return false;
  if (title.size() > 160) {
    runs_on = true;
    return true;
  }
  std::size_t commas = 0, stops = 0, lower_words = 0;
  bool word_start = true;
  for (std::size_t i = 0; i < title.size();) {
    const char c = title[i];
    if (is_comma_at(title, i)) ++commas;
    if (is_stop_at(title, i)) ++stops;
    if (c == ',' || c == ';') ++commas;
    if (word_start && c >= 'a' && c <= 'z') ++lower_words;
    word_start = c == ' ';
    i += char_len(title, i);
  }
  const bool ends = ends_in_sentence_mark(title);
  if (english) {
    const char last = title.back();
    const bool ascii_end = last == '.' || last == '!' || last == '?' || last == '"';
    return lower_words >= 6 || (ascii_end && lower_words >= 4 && commas >= 1);
  }
  if (ends && (commas >= 1 || title.size() > 48)) return true;
  if (glued && (commas + stops) >= 1) return true;
  return commas >= 3;
}

// ---- The shapes. ----

// The prose test and flags of a shape whose title begins at `title_at` of t.
void judge_title(LineShape& s, std::string_view t, std::size_t title_at, bool glued,
                 bool english = false) {
  const std::string_view title = t.substr(std::min(title_at, t.size()));
  s.prose = reads_as_prose(title, glued, english, s.runs_on);
}

const Unit* unit_at(std::string_view s, std::size_t i) noexcept {
  for (const Unit& u : kUnits)
    if (at(s, i, u.bytes)) return &u;
  return nullptr;
}

bool article_at(std::string_view s, std::size_t i) noexcept {
  for (std::string_view a : kArticles)
    if (at(s, i, a)) return true;
  return false;
}

bool compound_at(std::uint8_t unit, std::string_view s, std::size_t i) noexcept {
  for (const Compound& c : kCompounds)
    if (c.unit == unit && at(s, i, c.next)) return true;
  return false;
}

// A Chinese number at t[i] (numerals or digits, blanks around it allowed): its value and
// where it ends. -1 when none.
long number_at(std::string_view t, std::size_t i, std::size_t& end) noexcept {
  const std::size_t b = skip_blanks(t, i);
  const std::size_t n = chinese_number_run(t.substr(b));
  if (n == 0) return -1;
  const long v = read_chinese_number(t.substr(b, n)).value;
  end = b + n;
  return v;
}

// 第 N 章 …, starting at t[i] (which holds 第). rejected: the line is a law article.
bool unit_heading(std::string_view t, std::size_t i, LineShape& s, bool& rejected) noexcept {
  std::size_t e = 0;
  const long v = number_at(t, i + 2, e);
  if (v < 0) return false;
  const std::size_t k = skip_blanks(t, e);
  if (article_at(t, k)) {
    rejected = true;
    return false;
  }
  const Unit* u = unit_at(t, k);
  if (!u) {
    // 第二十三 标题: a number and a title with no heading word.
    if (k == e && k < t.size()) return false;  // 第一次, 第三天: a word follows the number
    s.kind = Kind::no_unit;
    s.number = v;
    judge_title(s, t, skip_separators(t, k), false);
    return true;
  }
  const std::size_t after = k + u->bytes.size();
  if (compound_at(u->id, t, after)) return false;
  const std::size_t title = skip_separators(t, after);
  const bool glued =
      title == after && after < t.size() && is_lead_byte(static_cast<unsigned char>(t[after]));
  s.kind = Kind::unit;
  s.word = u->id;
  s.depth = u->depth;
  s.number = v;
  judge_title(s, t, title, glued);
  return true;
}

// 卷一, 卷之三: the volume word before its number.
bool juan_heading(std::string_view t, std::size_t i, LineShape& s) noexcept {
  std::size_t j = i + 2;
  if (at(t, j, "\xD6\xAE"sv)) j += 2;  // 之
  std::size_t e = 0;
  const long v = number_at(t, j, e);
  if (v < 0) return false;
  const std::size_t title = skip_separators(t, e);
  if (title == e && e < t.size()) return false;  // 卷一个: a word follows
  s.kind = Kind::unit;
  s.word = kJuanId;
  s.depth = 0;
  s.number = v;
  judge_title(s, t, title, false);
  return true;
}

bool special_heading(std::string_view t, std::size_t i, LineShape& s) noexcept {
  for (std::size_t k = 0; k < std::size(kSpecials); ++k) {
    const Special& sp = kSpecials[k];
    std::size_t j = spaced_at(t, i, sp.bytes);
    if (j == 0) continue;
    long number = -1;
    std::size_t e = 0;
    if (j < t.size() && !sp.single) {
      const long v = number_at(t, j, e);  // 番外一, 附录二
      if (v >= 0 && e > j) {
        number = v;
        j = e;
      }
    }
    const std::size_t title = skip_separators(t, j);
    if (title == j && j < t.size()) {
      // Only a bracket may follow a part's name directly: 番外（一）.
      if (!at(t, j, kWideOpen) && !at(t, j, "\xA1\xBE"sv) && !at(t, j, "\xA1\xB6"sv)) return false;
    }
    if (sp.single && t.size() - title > 30) return false;
    s.kind = Kind::special;
    s.word = static_cast<std::uint8_t>(k);
    s.place = sp.place;
    s.number = number;
    judge_title(s, t, title, false);
    return !s.prose;
  }
  return false;
}

bool contents_line(std::string_view t, std::size_t i) noexcept {
  // The text without its blanks, lower-cased.
  std::array<char, 24> w{};
  std::size_t n = 0;
  for (std::size_t k = i; k < t.size();) {
    if (is_blank_or_question(static_cast<unsigned char>(t[k]))) {
      ++k;
      continue;
    }
    if (wide_blank_at(t, k)) {
      k += 2;
      continue;
    }
    if (n == w.size()) return false;
    w[n++] = lower(t[k++]);
  }
  const std::string_view word(w.data(), n);
  for (std::string_view c : kContentsWords)
    if (word == c) return true;
  return word == "contents" || word == "tableofcontents" || word == "contents." ||
         word == "contents:";
}

// A number at the start of t[i]: lists, bare numbers, numbered titles, 二十三章.
bool numeral_heading(std::string_view t, std::size_t i, LineShape& s) noexcept {
  const std::size_t n = chinese_number_run(t.substr(i));
  if (n == 0) return false;
  const long v = read_chinese_number(t.substr(i, n)).value;
  if (v < 0) return false;
  const std::size_t e = i + n;
  s.number = v;
  s.word = kNumeric;
  if (e == t.size()) {
    s.kind = Kind::bare;
    return true;
  }
  const char c = t[e];
  std::size_t mark = 0;
  std::uint8_t cls = kMarkDun;
  if (at(t, e, kDun)) {
    mark = 2;
  } else if (at(t, e, kWideDot) || c == '.') {
    mark = c == '.' ? 1 : 2;
    cls = kMarkDot;
    if (e + mark < t.size() && (t[e + mark] >= '0' && t[e + mark] <= '9')) return false;  // 1.5
  } else if (at(t, e, kWideClose) || c == ')') {
    mark = c == ')' ? 1 : 2;
    cls = kMarkClose;
  }
  if (mark) {
    s.kind = Kind::list;
    s.word = static_cast<std::uint8_t>(kNumeric | cls);
    judge_title(s, t, skip_blanks(t, e + mark), false);
    return true;
  }
  if (const Unit* u = unit_at(t, e)) {
    const std::size_t after = e + u->bytes.size();
    if (compound_at(u->id, t, after)) return false;
    const std::size_t title = skip_separators(t, after);
    if (title == after && after < t.size()) return false;
    s.kind = Kind::no_di;
    s.word = u->id;
    s.depth = u->depth;
    judge_title(s, t, title, false);
    return true;
  }
  const std::size_t b = skip_blanks(t, e);
  if (b == e) return false;  // 三天后, 2023年: a word follows the number
  if (b == t.size()) {
    s.kind = Kind::bare;
    return true;
  }
  if (t.size() > 80) return false;
  s.kind = Kind::numbered;
  judge_title(s, t, b, false);
  return !s.prose;
}

// （一） (12) 标题.
bool paren_heading(std::string_view t, std::size_t i, LineShape& s) noexcept {
  std::size_t j = i + (t[i] == '(' ? 1 : 2);
  std::size_t e = 0;
  const long v = number_at(t, j, e);
  if (v < 0) return false;
  const std::size_t k = skip_blanks(t, e);
  std::size_t close = 0;
  if (k < t.size() && t[k] == ')') close = 1;
  if (at(t, k, kWideClose)) close = 2;
  if (!close) return false;
  s.kind = Kind::paren;
  s.word = kNumeric;
  s.number = v;
  judge_title(s, t, skip_blanks(t, k + close), false);
  return true;
}

// An ASCII word at t[i]: letters (and inner hyphens, twenty-one); returns its end.
std::size_t word_end(std::string_view t, std::size_t i) noexcept {
  std::size_t e = i;
  while (e < t.size() && (is_alnum(t[e]) || t[e] == '\'' ||
                          (t[e] == '-' && e > i && e + 1 < t.size() && is_alnum(t[e + 1]))))
    ++e;
  return e;
}

std::string_view lowered(std::string_view w, std::array<char, 24>& buf) noexcept {
  const std::size_t n = std::min(w.size(), buf.size());
  for (std::size_t k = 0; k < n; ++k) buf[k] = lower(w[k]);
  return std::string_view(buf.data(), n);
}

long english_token_number(std::string_view token) noexcept {
  if (token.empty()) return -1;
  if (const long r = roman_value(token); r >= 0) return r;
  return english_number_value(token);
}

// What follows an English heading's number: nothing, a separator and a title, or a blank
// and a title that does not begin like a sentence's next word. title_at: where it begins.
bool english_tail(std::string_view t, std::size_t e, std::size_t& title_at) noexcept {
  if (e >= t.size()) {
    title_at = e;
    return true;
  }
  const std::size_t sep = skip_separators(t, e);
  if (sep == e) return false;  // Chapter7x
  const bool blank_only = t.substr(e, sep - e).find_first_not_of(" \t?") == std::string_view::npos;
  if (blank_only && sep < t.size() && t[sep] >= 'a' && t[sep] <= 'z') return false;  // Book one of
  title_at = sep;
  return true;
}

bool english_heading(std::string_view t, std::size_t i, LineShape& s) noexcept {
  std::array<char, 24> buf{}, buf2{};
  const std::size_t e1 = word_end(t, i);
  const std::string_view w1 = lowered(t.substr(i, e1 - i), buf);
  const std::size_t b2 = e1 < t.size() && t[e1] == ' ' ? skip_blanks(t, e1) : e1;
  const std::size_t e2 = word_end(t, b2);
  const std::string_view w2 = lowered(t.substr(b2, e2 - b2), buf2);

  auto heading_word = [](std::string_view w) -> int {
    for (std::size_t k = 0; k < std::size(kEnglishWords); ++k)
      if (w == kEnglishWords[k].lowered) return static_cast<int>(k);
    return -1;
  };
  auto special_word = [](std::string_view w) -> int {
    for (std::size_t k = 0; k < std::size(kEnglishSpecials); ++k)
      if (w == kEnglishSpecials[k].lowered) return static_cast<int>(k);
    return -1;
  };
  auto set_word = [&](int k, long number, std::size_t title_at) {
    s.kind = Kind::english;
    s.word = static_cast<std::uint8_t>(kEnglishWordBase + k);
    s.depth = kEnglishWords[k].depth;
    s.number = number;
    judge_title(s, t, title_at, false, true);
  };
  auto set_special = [&](int k, long number, std::size_t title_at) {
    s.kind = Kind::special;
    s.word = static_cast<std::uint8_t>(kEnglishSpecialBase + k);
    s.place = kEnglishSpecials[k].place;
    s.number = number;
    judge_title(s, t, title_at, false, true);
  };
  std::size_t title_at = 0;

  // CHAPTER IV, Book the First, PART ONE.
  if (const int k = heading_word(w1); k >= 0 && b2 > e1) {
    if (w2 == "the") {
      const std::size_t b3 = skip_blanks(t, e2);
      const std::size_t e3 = word_end(t, b3);
      const long v = english_number_value(t.substr(b3, e3 - b3));
      if (b3 > e2 && v >= 0 && english_tail(t, e3, title_at)) {
        set_word(k, v, title_at);
        return true;
      }
      return false;
    }
    const long v = english_token_number(t.substr(b2, e2 - b2));
    if (v < 0 || !english_tail(t, e2, title_at)) return false;
    set_word(k, v, title_at);
    return true;
  }
  // FIRST PART, SECOND EPILOGUE, THE FIRST BOOK.
  {
    std::size_t nb = i, ne = e1, wb = b2, we = e2;
    if (w1 == "the" && b2 > e1) {
      nb = b2;
      ne = e2;
      wb = e2 < t.size() && t[e2] == ' ' ? skip_blanks(t, e2) : e2;
      we = word_end(t, wb);
    }
    const long v = english_number_value(t.substr(nb, ne - nb));
    if (v >= 0 && wb > ne && we > wb) {
      std::array<char, 24> b3{};
      const std::string_view w = lowered(t.substr(wb, we - wb), b3);
      const int hk = heading_word(w), sk = special_word(w);
      if ((hk >= 0 || sk >= 0) && english_tail(t, we, title_at)) {
        if (hk >= 0)
          set_word(hk, v, title_at);
        else
          set_special(sk, v, title_at);
        return true;
      }
    }
  }
  // PROLOGUE, Epilogue, FOOTNOTES: 1 ... A sentence may begin with the word in lower case.
  if (const int k = special_word(w1); k >= 0 && t[i] >= 'A' && t[i] <= 'Z') {
    if (!english_tail(t, e1, title_at)) return false;
    set_special(k, -1, title_at);
    // Only a name, or one with a title: a special glued to a long text keeps its heading
    // when the name is in capitals and a colon follows it (FOOTNOTES: 1 (return) ...).
    bool capitals = true;
    for (std::size_t k2 = i; k2 < e1; ++k2) capitals = capitals && !(t[k2] >= 'a' && t[k2] <= 'z');
    if (s.prose && !(capitals && e1 < t.size() && t[e1] == ':')) {
      s.kind = Kind::none;
      return false;
    }
    return true;
  }
  // XII, XII. TITLE, ONE, Twenty-One. One letter other than I, V or X is an initial
  // (M. Madeleine), no numeral.
  const std::string_view token = t.substr(i, e1 - i);
  const bool initial = token.size() == 1 && lower(token[0]) != 'i' && lower(token[0]) != 'v' &&
                       lower(token[0]) != 'x';
  const long r = initial ? -1 : roman_value(token);
  const long v = r >= 0 ? r : english_number_value(token);
  if (v < 0) return false;
  s.number = v;
  s.word = r >= 0 ? kRoman : kWords;
  if (e1 == t.size()) {
    s.kind = Kind::bare;
    return true;
  }
  if (t[e1] == '.' || t[e1] == ')') {
    s.kind = Kind::list;
    s.word = static_cast<std::uint8_t>(s.word | (t[e1] == '.' ? kMarkDot : kMarkClose));
    const std::size_t b = skip_blanks(t, e1 + 1);
    if (b == e1 + 1 && b < t.size()) return false;  // I.e
    judge_title(s, t, b, false, true);
    return true;
  }
  return false;
}

// 原学第一, 别录甲第六十一(杨颜钱): a short title that ends with 第 and its number.
bool suffix_heading(std::string_view t, LineShape& s) noexcept {
  if (t.size() > 64) return false;
  std::size_t di = std::string_view::npos, chars = 0;
  for (std::size_t i = 0; i < t.size();) {
    if (at(t, i, kDi)) di = i;
    if (is_stop_at(t, i) || is_comma_at(t, i)) return false;
    i += char_len(t, i);
    ++chars;
  }
  if (di == std::string_view::npos || di == 0) return false;
  std::size_t e = 0;
  const long v = number_at(t, di + 2, e);
  if (v < 0) return false;
  if (e < t.size()) {
    // A note in brackets may follow: (杨颜钱), （上）.
    const bool open = t[e] == '(' || at(t, e, kWideOpen);
    const bool close = t.back() == ')' || t.ends_with(kWideClose);
    if (!open || !close || t.size() - e > 40) return false;
  }
  s.kind = Kind::suffix;
  s.word = 0;
  s.number = v;
  return true;
}

// …睡意。八: the numeral of a heading glued to the end of the paragraph before it.
bool glued_end(std::string_view t, LineShape& s) noexcept {
  if (t.size() < 16) return false;
  // The starts of the last characters, found from the start (the only safe way in a
  // double-byte text).
  std::array<std::size_t, 6> starts{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.size();) {
    starts[count % starts.size()] = i;
    ++count;
    i += char_len(t, i);
  }
  std::size_t k = 0;  // numerals at the end
  std::size_t first = t.size();
  while (k + 1 < std::min<std::size_t>(count, starts.size()) && k < 4) {
    const std::size_t p = starts[(count - 1 - k) % starts.size()];
    if (!is_chinese_numeral_at(t, p) || p + 2 != (k == 0 ? t.size() : first)) break;
    first = p;
    ++k;
  }
  if (k == 0 || k >= std::min<std::size_t>(count, starts.size())) return false;
  const std::size_t before = starts[(count - 1 - k) % starts.size()];
  if (!is_stop_at(t, before) && !is_closing_quote_at(t, before)) return false;
  const long v = read_chinese_number(t.substr(first)).value;
  if (v <= 0 || v > 999) return false;
  s.kind = Kind::glued_end;
  s.number = v;
  s.core = static_cast<std::uint16_t>(std::min<std::size_t>(first, 0xFFFF));
  return true;
}

}  // namespace

std::string_view trim_line(std::string_view raw) noexcept {
  const std::size_t b = skip_blanks(raw, 0);
  std::size_t end = b;
  for (std::size_t i = b; i < raw.size();) {
    if (is_blank_or_question(static_cast<unsigned char>(raw[i]))) {
      ++i;
    } else if (wide_blank_at(raw, i)) {
      i += 2;
    } else {
      i += char_len(raw, i);
      end = i;
    }
  }
  return raw.substr(b, end - b);
}

bool ends_in_sentence_mark(std::string_view t) noexcept {
  if (t.size() < 2) return false;
  const std::size_t i = t.size() - 2;
  return is_stop_at(t, i) || is_closing_quote_at(t, i) ||
         (static_cast<unsigned char>(t[i]) == 0xA3 && static_cast<unsigned char>(t[i + 1]) == 0xBB);
}

bool reads_as_sentence(std::string_view t) noexcept {
  std::size_t e = t.size();
  while (e > 0 && is_blank_or_question(static_cast<unsigned char>(t[e - 1]))) --e;
  t = t.substr(0, e);
  if (t.empty()) return false;
  if (static_cast<unsigned char>(t[0]) >= 0x80) return ends_in_sentence_mark(t);
  const char last = t.back();
  if (last != '.' && last != '!' && last != '?' && last != '"') return false;
  std::size_t lower_words = 0;  // counted in the line's first bytes: enough to tell
  for (std::size_t i = 0; i + 1 < t.size() && i < 256; ++i)
    if ((i == 0 || t[i - 1] == ' ') && t[i] >= 'a' && t[i] <= 'z') ++lower_words;
  return lower_words >= 3;
}

bool has_clause_mark(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    if (is_comma_at(text, i) || is_stop_at(text, i)) return true;
    i += char_len(text, i);
  }
  return false;
}

bool may_have_shape(std::string_view t) noexcept {
  if (t.empty()) return false;
  const PairSets& sets = kPairSets;
  const auto c = static_cast<unsigned char>(t[0]);
  if (c < 0x80) {
    if (sets.ascii_start[c]) return true;
    return is_letter(static_cast<char>(c)) && english_start(t);
  }
  if (t.size() >= 2 && sets.any[pair_of(c, static_cast<unsigned char>(t[1]))]) {
    const unsigned first = pair_of(c, static_cast<unsigned char>(t[1]));
    if (sets.start[first]) return true;
    if (sets.numeral[first]) {
      // 一、 十二章 三 标题, but not 一个 or 十分: the character after the numeral decides.
      if (t.size() < 4 || static_cast<unsigned char>(t[2]) < 0x80) return true;
      if (sets.after[pair_of(static_cast<unsigned char>(t[2]), static_cast<unsigned char>(t[3]))])
        return true;
    } else if (sets.word[first]) {
      for (std::string_view p : kPrefixes)
        if (t.starts_with(p)) return true;
      for (const Special& sp : kSpecials)
        if (spaced_at(t, 0, sp.bytes)) return true;
      for (std::string_view w : kContentsWords)
        if (t.starts_with(w.substr(0, 2))) return true;  // 目 录 may stand apart
    }
  }
  if (t.size() <= 64 && di_after_prefix(t)) return true;
  // The end: a numeral (原学第一, …。八) or a closing bracket after one (…第六十一(注)).
  std::size_t e = t.size();
  while (e > 0 && is_blank_or_question(static_cast<unsigned char>(t[e - 1]))) --e;
  while (e >= 2 && t[e - 2] == '\xA1' && t[e - 1] == '\xA1') e -= 2;
  if (e >= 2 && sets.numeral[pair_of(static_cast<unsigned char>(t[e - 2]),
                                     static_cast<unsigned char>(t[e - 1]))])
    return true;
  return t.size() <= 64 && e >= 2 &&
         (t[e - 1] == ')' || (t[e - 2] == '\xA3' && t[e - 1] == '\xA9'));
}

LineShape read_shape(std::string_view t) noexcept {
  LineShape s;
  if (t.empty()) return s;
  std::size_t i = 0;
  // Markdown: "## 第一章".
  std::uint8_t md = 0;
  while (i < t.size() && t[i] == '#' && md < 7) {
    ++i;
    ++md;
  }
  if (md > 6) return s;
  if (md > 0) {
    i = skip_blanks(t, i);
    if (i == t.size()) return s;
  }
  // One marking symbol: ●第一篇.
  for (std::string_view sym : kSymbols)
    if (at(t, i, sym)) {
      i = skip_blanks(t, i + sym.size());
      break;
    }
  const auto finish = [&](LineShape r, std::size_t core) {
    r.markdown = md;
    r.core = static_cast<std::uint16_t>(std::min<std::size_t>(core, 0xFFFF));
    return r;
  };
  const auto plain_markdown = [&] {
    LineShape r;
    if (md > 0) {
      r.kind = Kind::markdown;
      r.markdown = md;
      r.core = static_cast<std::uint16_t>(std::min<std::size_t>(i, 0xFFFF));
    }
    return r;
  };
  if (i >= t.size()) return plain_markdown();
  if (contents_line(t, i)) {
    s.kind = Kind::contents;
    return finish(s, i);
  }
  bool rejected = false;
  // 第N章 at the start, in brackets, or after a prefix word or a short prefix and a blank.
  if (at(t, i, kDi)) {
    if (unit_heading(t, i, s, rejected)) return finish(s, i);
    if (rejected) return plain_markdown();
  }
  for (std::string_view open : kOpenBrackets) {
    if (!at(t, i, open)) continue;
    const std::size_t j = skip_blanks(t, i + open.size());
    if (at(t, j, kDi) && unit_heading(t, j, s, rejected)) return finish(s, j);
    if (open == "\xA1\xB6"sv) {
      // 《书名》第一章: a book's title before the heading.
      const std::size_t close = t.find("\xA1\xB7"sv, i);
      if (close != std::string_view::npos && close < 48) {
        const std::size_t k = skip_blanks(t, close + 2);
        if (at(t, k, kDi) && unit_heading(t, k, s, rejected)) return finish(s, k);
      }
    }
    s = LineShape{};
  }
  for (std::string_view p : kPrefixes) {
    if (!at(t, i, p)) continue;
    const std::size_t j = skip_blanks(t, i + p.size());
    if (at(t, j, kDi) && unit_heading(t, j, s, rejected)) return finish(s, j);
    s = LineShape{};
  }
  if (i == 0 && di_after_prefix(t)) {
    // A short prefix, then a blank, then 第.
    std::size_t d = 0;
    while (d < t.size() && !at(t, d, kDi)) d += char_len(t, d);
    const bool blank_before =
        d >= 1 && (is_blank_or_question(static_cast<unsigned char>(t[d - 1])) ||
                   (d >= 2 && wide_blank_at(t, d - 2)));
    if (blank_before && !has_clause_mark(t.substr(0, d)) && unit_heading(t, d, s, rejected))
      return finish(s, d);
    s = LineShape{};
  }
  if (at(t, i, kUnits[3].bytes) && juan_heading(t, i, s)) return finish(s, i);
  s = LineShape{};
  if (special_heading(t, i, s)) return finish(s, i);
  s = LineShape{};
  const auto c = static_cast<unsigned char>(t[i]);
  if (((c >= '0' && c <= '9') || c >= 0x80) && numeral_heading(t, i, s)) return finish(s, i);
  s = LineShape{};
  if ((c == '(' || at(t, i, kWideOpen)) && paren_heading(t, i, s)) return finish(s, i);
  s = LineShape{};
  if (is_letter(static_cast<char>(c)) && english_heading(t, i, s)) return finish(s, i);
  s = LineShape{};
  if (suffix_heading(t.substr(i), s)) return finish(s, i);
  s = LineShape{};
  if (md == 0 && glued_end(t, s)) return s;
  return plain_markdown();
}

}  // namespace filefg::plan
