// What one line of a book may be as a heading: its shape (第N回, CHAPTER IV, 一、, a bare
// numeral, 楔子, a contents line, ...), the number it holds and whether it reads as prose.
// A line is judged alone here; whether it is a heading is decided over the whole book
// (plan/heading_plan.hpp). Everything is engine text; a "?" reads as a blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace filefg::plan {

enum class Kind : std::uint8_t {
  none,
  unit,       // 第N回, 第N章, 卷N: a Chinese heading word after the number
  english,    // CHAPTER IV, Book the First, FIRST PART: an English heading word
  suffix,     // 原学第一: the number ends the title
  list,       // 一、 12、 1. I. 1): a number and a list mark, then perhaps a title
  paren,      // （一） (12): a number in brackets, then perhaps a title
  bare,       // 一, 12, XII, ONE: a number alone on its line
  numbered,   // 001 标题, 一 标题: a number, a blank and a short title
  no_di,      // 二十三章 标题: a heading word without 第 (only fills a gap)
  no_unit,    // 第二十三 标题: 第 and a number without a heading word (only fills a gap)
  glued_end,  // …睡意。八: a numeral after the last sentence of a paragraph (only fills a gap)
  special,    // 楔子, 尾声, 后记, PROLOGUE, FIRST EPILOGUE: a part named, not numbered
  markdown,   // "## 标题" that is none of the above
  contents,   // 目录, CONTENTS: the title of a table of contents
};

// Where an unnumbered part goes, beside the numbered headings around it.
enum class Place : std::uint8_t {
  none,
  front,      // before what it opens: 楔子, 序, 引子, PROLOGUE, PREFACE
  beside,     // beside the heading before it: 尾声, 番外, 上架感言, INTERLUDE
  top,        // at the outermost level, after the story: 后记, 附录, EPILOGUE, FOOTNOTES
  container,  // a part that holds the unnumbered parts after it: 作品相关
};

// The usual depth of a heading word, 0 outermost (卷, VOLUME) to 6 (节, SECTION); kNoDepth
// for shapes whose depth only the book tells (lists, bare numbers, suffixes).
inline constexpr std::uint8_t kNoDepth = 0xFF;

// The classes of list marks and bare numbers, in LineShape::word.
enum NumberClass : std::uint8_t {
  kNumeric = 0,  // Chinese numerals or digits
  kRoman = 1,
  kWords = 2,
};
enum ListMark : std::uint8_t {
  kMarkDun = 0,    // 、
  kMarkDot = 4,    // . or ．
  kMarkClose = 8,  // ) or ）
};

struct LineShape {
  Kind kind = Kind::none;
  // The heading word (unit, English word), the special part, or for list, paren, bare and
  // numbered shapes their number class (plus the list mark): shapes with the same key
  // are one shape.
  std::uint8_t word = 0;
  std::uint8_t depth = kNoDepth;
  std::uint8_t markdown = 0;  // number of "#" before the heading
  Place place = Place::none;
  bool prose = false;      // the text reads as a sentence, not a title
  bool runs_on = false;    // a long text follows the heading: it is glued to its paragraph
  std::uint16_t core = 0;  // bytes of marks and prefixes before the heading proper
  long number = -1;        // -1: none
  std::uint16_t key() const noexcept {
    return static_cast<std::uint16_t>(static_cast<unsigned>(kind) << 8 | word);
  }
};

// True for the bytes read as blanks around a title: 00..20 and "?".
constexpr bool is_blank_or_question(unsigned char c) noexcept {
  return c <= 0x20 || c == '?';
}

// The line without its blanks at both ends: bytes 00..20, "?" and full-width blanks.
std::string_view trim_line(std::string_view raw) noexcept;

// The quick look every line gets: false when the line, already trimmed at its start (its
// end may still hold blanks), can hold no shape. Reads a few bytes at the start and at
// the end only.
bool may_have_shape(std::string_view left_trimmed) noexcept;

// The shape of a trimmed line (trim_line); kind none when it has none.
LineShape read_shape(std::string_view trimmed) noexcept;

// The sentence marks that end a paragraph or a clause, as the prose test and the short
// lines of a book count them.
bool ends_in_sentence_mark(std::string_view trimmed) noexcept;
bool has_clause_mark(std::string_view text) noexcept;

// True when a line of text (trimmed at its start) reads as a sentence of prose: it ends in
// a sentence mark, or in . ! ? after several words in lower case. A wrapped title of a
// contents list does not.
bool reads_as_sentence(std::string_view left_trimmed) noexcept;

}  // namespace filefg::plan
