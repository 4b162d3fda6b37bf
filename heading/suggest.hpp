// Finding the marks of a book for the user: the lines that look like numbered headings
// are gathered, grouped by shape into marks, scored, and arranged into levels (volume,
// chapter, section). Works on the book's lines alone; nothing is written.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

// One level of a proposal.
struct SuggestedLevel {
  int slot = 1;                       // the mark it goes into: 1, 2 or 3
  std::string mark;                   // code page 936; for slot 3 a rule list
  std::size_t count = 0;              // lines of the book the mark takes
  std::vector<std::string> examples;  // the first two of them, trimmed
};

// A set of marks for the book, outermost level first.
struct Suggestion {
  std::string mark1, mark2, mark3;  // code page 936; mark1 is never empty
  bool match_case = false;          // the marks only work with ASCII case matched exactly
  std::vector<SuggestedLevel> levels;
  // The line indices of the headings the proposal was built from, in book order.
  std::vector<std::size_t> headings;
  double score = 0;
};

struct SuggestOptions {
  // May propose marks that need their ASCII letters matched in their own case (the
  // command line can say so; the window cannot).
  bool allow_match_case = true;
};

// Proposals for the book's lines (in the form the run tests them), best first, each a
// different arrangement of levels; empty when no line looks like a numbered heading.
std::vector<Suggestion> propose_marks(std::span<const std::string_view> lines,
                                      const SuggestOptions& options = {});

// The score of a proposal once a run with its marks has been watched: piece_starts are
// the first line indices of the body pieces that run writes, in order. Pieces that begin
// at no heading of the proposal, and a count of pieces far from the one the headings
// promise, lower it; fewer than two pieces make it useless (-infinity).
double verified_score(const Suggestion& s, std::span<const std::size_t> piece_starts,
                      std::size_t line_count);

namespace detail {

// The value of a heading number: Chinese numerals (一百二十三, 一二三, 〇 ○ 零 两), ASCII or
// full-width digits, in code page 936. -1 when the text is no number.
long chinese_number(std::string_view numeral);
// The value of an English heading number: digits, a Roman numeral, a number word or an
// ordinal word ("twenty-one", "FIFTH"). -1 when the text is no number.
long english_number(std::string_view token);

}  // namespace detail

}  // namespace filefg
