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

// The lines of a book that a proposal is built from and tried on, each with its index in
// the book: every line that may be a numbered heading or be taken by a mark proposed from
// one (see may_matter). The other lines of the book only count; a book of many megabytes
// keeps a few per cent of its lines here.
struct HeadingLines {
  std::vector<std::string_view> lines;  // raw, as the run reads them, in book order
  std::vector<std::size_t> index;       // the book index of each
  std::size_t line_count = 0;           // lines of the whole book
};

// True when the trimmed line may be a candidate heading or be taken by any mark that a
// proposal can hold. Every such mark begins with 第 after at most a short prefix, with an
// English heading word and a blank, or is a number rule of mark 3; a line that none of
// them can take is turned away after a look at its first bytes.
bool may_matter(std::string_view trimmed) noexcept;

// Collects the lines of a book that reach it one at a time, keeping a copy of those that
// may matter.
class HeadingLineStore {
 public:
  // Line `index` of the book, raw; copied when its trimmed form may matter or when
  // `always` (a line the caller needs to see again).
  void offer(std::size_t index, std::string_view raw, bool always = false);
  // The lines kept, as views into this store: valid while it lives and takes no more.
  HeadingLines lines(std::size_t line_count) const;

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_, index_;
};

// Proposals for the book's lines (in the form the run tests them), best first, each a
// different arrangement of levels; empty when no line looks like a numbered heading.
std::vector<Suggestion> propose_marks(const HeadingLines& book, const SuggestOptions& options = {});

// The same over every line of a book held whole.
HeadingLines heading_lines_of(std::span<const std::string_view> lines);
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
