// The heading plan of a book: the list of its heading lines, each with its level (1, 2 or
// 3, as marks 1, 2 and 3 would hold them: the outermost level the book has is 1) or as
// the first line of a table of contents. Lines that look like headings are gathered as the
// book streams by; the plan is decided over all of them at the end, line by line, by their
// numbers: each level's numbers must run in sequence, restarting only under a new parent.
// Engine only: every text is engine text (GB18030), nothing is written.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

// The level of the first line of a table of contents ("C").
inline constexpr int kContentsLevel = 0;

// What the plan tells about an entry, for the window to show.
enum PlanFlag : unsigned {
  kFillsGap = 1u << 0,      // its shape is not its level's; it fills a gap in the numbers
  kGapBefore = 1u << 1,     // its level's numbers skip one or more before it
  kRepeatKept = 1u << 2,    // the same heading follows within a few lines; this first is kept
  kSameNumber = 1u << 3,    // it has the number of the heading before it at its level
  kRestart = 1u << 4,       // its numbers start again with no parent heading before it
  kUnnumbered = 1u << 5,    // a part known by its name (楔子, 尾声, PROLOGUE, FIRST EPILOGUE),
                            // placed beside the headings around it
  kFromContents = 1u << 6,  // an unnumbered title found because the contents list it
  kGluedBefore = 1u << 7,   // its heading stands at the end of the line before (…睡意。八):
                            // the entry is the line after it, where the split can begin
  kRunsOn = 1u << 8,        // the heading runs on into its first paragraph on the same line
  kProse = 1u << 9,         // it reads as a sentence, but its level's numbers need it
  kCut = 1u << 10,          // the text kept is cut short (a very long line)
};

// The name of a flag for the command line's JSON ("fills_gap", ...); empty for none.
std::string_view plan_flag_name(PlanFlag flag) noexcept;

struct PlanEntry {
  std::size_t line = 0;  // index in the book, from 0
  int level = 1;         // 1, 2, 3, or kContentsLevel
  long number = -1;      // the heading's number, -1 when it has none
  unsigned flags = 0;    // PlanFlag bits
  std::string text;      // the line as it stands (engine text), cut after kPlanTextBytes
  std::string heading;   // for kGluedBefore: the heading's text at the end of the line before
};

// Bytes of a line the plan keeps.
inline constexpr std::size_t kPlanTextBytes = 1024;

struct PlanLevelSummary {
  std::size_t count = 0;
  std::string example;  // the first entry's line, trimmed
};

struct PlanSummary {
  std::size_t line_count = 0;
  // [kContentsLevel] for tables of contents, [1] to [3] for the levels.
  std::array<PlanLevelSummary, 4> levels;
  // Lines that looked like headings and were turned away: repeats, entries of a table of
  // contents, numbers out of sequence, shapes that made no level.
  std::size_t turned_away = 0;
};

struct HeadingPlan {
  std::vector<PlanEntry> entries;  // in book order
  PlanSummary summary;
  bool has_headings() const noexcept { return !entries.empty(); }
};

// Builds the plan of a book fed to it line by line. It keeps a copy of the lines that may
// be headings and a few counts about the lines around them, never the book: a line that
// can be no heading is turned away after a look at a few bytes at its start and its end.
class HeadingPlanBuilder {
 public:
  HeadingPlanBuilder();
  ~HeadingPlanBuilder();
  HeadingPlanBuilder(const HeadingPlanBuilder&) = delete;
  HeadingPlanBuilder& operator=(const HeadingPlanBuilder&) = delete;

  // Line `index` of the book (from 0, every line once, in order), raw as the run reads it
  // (every "?" and zero byte kept; a "?" reads as a blank).
  void line(std::size_t index, std::string_view raw);

  // For the second part of a book read in two parts at once: the lines before the part's
  // first line that may be a heading are counted (skipped_lines), not looked at; that line
  // and every line after it are taken as line() takes them, `index` counted from the part's
  // first line. Called before the first line.
  void start_at_first_candidate();
  std::size_t skipped_lines() const noexcept;

  // Takes on what `tail`, a builder of the second part, gathered, as if this builder had been
  // given its lines: this builder was given every line before the second part, then the
  // tail's skipped lines, and `tail_first` is the index of the second part's first line.
  // The result is the plan one builder given every line makes. The tail is spent.
  void append(HeadingPlanBuilder&& tail, std::size_t tail_first);

  // The plan of the book of `line_count` lines. The builder is spent.
  HeadingPlan finish(std::size_t line_count);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The plan of a book held whole, for tests.
HeadingPlan plan_of(std::span<const std::string_view> lines);

}  // namespace filefg
