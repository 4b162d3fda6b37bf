// The run's decisions over a book's lines, checked without a disk: which pieces are
// written, under which folders and names, holding which lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.hpp"
#include "hosts.hpp"
#include "split/run.hpp"
#include "split/splitter.hpp"
#include "text/literals.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::G;
using test::kWorkedBook;
using test::MemorySink;
using test::RecordingHost;

// A piece as expected: folders and name joined with "/" (UTF-8), the index of its first
// line and its number of lines.
struct Expected {
  std::string path;
  std::size_t first, count;
};

struct BookCase {
  const char* what;
  std::vector<std::string> book;  // UTF-8 lines
  std::string mark1, mark2, mark3;
  bool numbering;
  std::vector<Expected> pieces;
};

std::string path_of(const test::StoredPiece& p) {
  std::string s;
  for (const auto& f : p.folders) s += f + "/";
  return s + p.name;
}

// Cases print by their description (gtest would otherwise dump the struct's bytes).
void PrintTo(const BookCase& c, std::ostream* os) {
  *os << c.what;
}

class Split : public ::testing::TestWithParam<BookCase> {};

TEST_P(Split, WritesThePieces) {
  const BookCase& c = GetParam();
  SCOPED_TRACE(c.what);
  std::vector<std::string> gbk;
  for (const auto& l : c.book) gbk.push_back(G(l));
  // The views point into gbk, so gbk must outlive both split_book and the comparisons below.
  std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  RecordingHost host;
  host.number = c.numbering;
  MemorySink sink;
  // The marks are converted to GBK like the lines, so the run compares GBK bytes with GBK bytes;
  // the host supplies the numbering option and the sink stores each written piece.
  const SplitOutcome out = split_book(lines, Marks{G(c.mark1), G(c.mark2), G(c.mark3)}, host, sink);
  // This stops the case at once if the run did not complete, because the checks below assume that
  // every piece was written.
  ASSERT_TRUE(out.completed);
  // The outcome's count must agree with what the sink actually stored.
  EXPECT_EQ(out.pieces_written, sink.pieces.size());
  // This is an ASSERT rather than an EXPECT so that the loop can index sink.pieces and c.pieces
  // with the same k without going out of range.
  ASSERT_EQ(sink.pieces.size(), c.pieces.size());
  for (std::size_t k = 0; k < c.pieces.size(); ++k) {
    const auto& got = sink.pieces[k];
    const auto& want = c.pieces[k];
    EXPECT_EQ(path_of(got), G(want.path)) << "piece " << k;
    EXPECT_EQ(got.first_line, want.first) << "piece " << k;
    // This assertion keeps the inner loop from reading past got.lines when a piece came out
    // shorter than expected.
    ASSERT_EQ(got.lines.size(), want.count) << "piece " << k;
    // Each stored line must be byte-for-byte the GBK book line at first + j. This is how the
    // trimmed case shows that pieces keep the raw "  第一卷 甲  " line.
    for (std::size_t j = 0; j < want.count; ++j)
      EXPECT_EQ(got.lines[j], gbk[want.first + j]) << "piece " << k << " line " << j;
  }
}

const BookCase kCases[] = {
    {"worked run at two levels",
     kWorkedBook,
     "第%卷",
     "第%章",
     "",
     false,
     {{"演义", 0, 2}, {"第一卷 天下/第一章 开端", 3, 9}, {"第一卷 天下/第二章 结局", 12, 3}}},
    {"worked run at two levels, numbered",
     kWorkedBook,
     "第%卷",
     "第%章",
     "",
     true,
     {{"演义", 0, 2}, {"第001卷 天下/第001章 开端", 3, 9}, {"第001卷 天下/第002章 结局", 12, 3}}},
    {"worked run with the level-3 rule list",
     kWorkedBook,
     "第%卷",
     "第%章",
     "第%部分//第%节//",
     false,
     {{"演义", 0, 2},
      {"第一卷 天下/第一章 开端", 3, 4},
      {"第一卷 天下/第一章 开端/第二节 经过", 7, 5},
      {"第一卷 天下/第二章 结局", 12, 3}}},
    {"worked run with the level-3 rule list, numbered; folders numbered as their files",
     kWorkedBook,
     "第%卷",
     "第%章",
     "第%部分//第%节//",
     true,
     {{"演义", 0, 2},
      {"第001卷 天下/第001章 开端", 3, 4},
      {"第001卷 天下/第001章 开端/第002节 经过", 7, 5},
      {"第001卷 天下/第002章 结局", 12, 3}}},
    {"three English levels: a rule of its own as mark 3",
     {"VOLUME I.--FANTINE", "BOOK FIRST--A JUST MAN", "CHAPTER I--M. MYRIEL", "In 1815, M.",
      "was bishop.", "CHAPTER II--M. MYRIEL BECOMES M. WELCOME", "The palace", "was large.",
      "BOOK SECOND--THE FALL", "CHAPTER I--THE EVENING", "Early in", "October."},
     "VOLUME %",
     "BOOK %",
     "CHAPTER %//",
     false,
     {{"VOLUME I/BOOK FIRST--A JUST MAN/CHAPTER I--M", 0, 5},
      {"VOLUME I/BOOK FIRST--A JUST MAN/CHAPTER II--M", 5, 3},
      {"VOLUME I/BOOK SECOND--THE FALL/CHAPTER I--THE EVENING", 8, 4}}},
    {"a volume with two body lines is written beside its folder",
     {"////", "第一卷 甲", "a", "b", "第一章 乙", "c", "d"},
     "第%卷",
     "第%章",
     "",
     false,
     {{"", 0, 0}, {"第一卷 甲", 1, 3}, {"第一卷 甲/第一章 乙", 4, 3}}},
    {"empty lines are body lines",
     {"////", "第一卷 甲", "a", "", "第二卷 乙", "x", "y"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}, {"第一卷 甲", 1, 3}, {"第二卷 乙", 4, 3}}},
    {"the last piece is written even with one body line",
     {"////", "第一卷 甲", "a", "b", "第二卷 乙", "x"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}, {"第一卷 甲", 1, 3}, {"第二卷 乙", 4, 2}}},
    {"the last piece is written even when it is a lone heading",
     {"////", "第一卷 甲", "a", "b", "第二卷 乙"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}, {"第一卷 甲", 1, 3}, {"第二卷 乙", 4, 1}}},
    {"a short piece is carried into the next one",
     {"////", "第一卷 甲", "a", "第二卷 乙", "x", "y"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}, {"第二卷 乙", 1, 5}}},
    {"no start mark: the level-0 piece is named after the first non-empty line, cleaned",
     {"", "书名。副题", "a", "b", "第一卷 甲", "c", "d"},
     "第%卷",
     "",
     "",
     false,
     {{"书名", 0, 4}, {"第一卷 甲", 4, 3}}},
    {"body lines before the first heading form a level-0 piece named like the preamble",
     {"书名", "前言", "////", "a", "b", "第一卷 甲", "c", "d"},
     "第%卷",
     "",
     "",
     false,
     {{"书名", 0, 2}, {"书名", 3, 2}, {"第一卷 甲", 5, 3}}},
    {"the level-0 piece passes the numbering step, the preamble does not",
     {"第一章 序", "////", "a", "b", "第一卷 甲", "c", "d"},
     "第%卷",
     "",
     "",
     true,
     {{"第一章 序", 0, 1}, {"第001章 序", 2, 2}, {"第001卷 甲", 4, 3}}},
    {"no volume heading: mark 2 is never tried, one level-0 piece",
     {"书", "////", "第一章 a", "x", "第二章 b", "y"},
     "第%卷",
     "第%章",
     "",
     false,
     {{"书", 0, 1}, {"书", 2, 4}}},
    {"the start mark as first non-empty line gives the name .txt",
     {"", "////", "第一卷 甲", "a", "b"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 1}, {"第一卷 甲", 2, 3}}},
    {"text beside the start mark is dropped with its line",
     {"书", "前言 ////// 正文", "第一卷 甲", "a", "b"},
     "第%卷",
     "",
     "",
     false,
     {{"书", 0, 1}, {"第一卷 甲", 2, 3}}},
    {"mark 1 equal to mark 2: mark 2 never matches",
     {"////", "第一章 a", "x", "y", "第二章 b", "z", "w"},
     "第%章",
     "第%章",
     "",
     false,
     {{"", 0, 0}, {"第一章 a", 1, 3}, {"第二章 b", 4, 3}}},
    {"level-3 pieces of a volume without chapter lie in the volume folder",
     {"////", "第一卷 甲", "第一节 a", "x", "y", "第二节 b", "z", "w"},
     "第%卷",
     "第%章",
     "第%节//",
     false,
     {{"", 0, 0}, {"第一卷 甲/第一节 a", 1, 4}, {"第一卷 甲/第二节 b", 5, 3}}},
    {"a mark-1 heading empties the chapter title",
     {"////", "第一卷 甲", "第一章 a", "x", "y", "第二卷 乙", "第一节 s", "p", "q"},
     "第%卷",
     "第%章",
     "第%节//",
     false,
     {{"", 0, 0}, {"第一卷 甲/第一章 a", 1, 4}, {"第二卷 乙/第一节 s", 5, 4}}},
    {"目录 opens a level-3 piece at level 0",
     {"////", "目 录", "a", "b", "第一卷 甲", "c", "d"},
     "第%卷",
     "",
     "目%录//",
     false,
     {{"", 0, 0}, {"目 录", 1, 3}, {"第一卷 甲", 4, 3}}},
    {"other level-3 headings are not in force at level 0",
     {"////", "第一节 x", "a", "b", "第一卷 甲", "c", "d"},
     "第%卷",
     "",
     "第%节//",
     false,
     {{"", 0, 0}, {"", 1, 3}, {"第一卷 甲", 4, 3}}},
    {"headings are tested trimmed, pieces keep the raw lines",
     {"////", "  第一卷 甲  ", "a", "b"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}, {"第一卷 甲", 1, 3}}},
    {"an empty book writes nothing", {}, "第%卷", "第%章", "", false, {}},
    {"a book that is only the start mark writes the empty preamble",
     {"////"},
     "第%卷",
     "",
     "",
     false,
     {{"", 0, 0}}},
};

// The cases run in table order, and PrintTo makes a failing case report its description rather
// than raw bytes.
INSTANTIATE_TEST_SUITE_P(Books, Split, ::testing::ValuesIn(kCases));

// With the case to match, a body line that begins with the word in lower case stays a
// body line.
TEST(SplitMatchCase, ABodyLineInLowerCaseIsNoHeading) {
  // The body line "book from" at index 4 begins with the level-1 word in lower case. Whether it
  // becomes a heading depends only on match_case.
  const std::vector<std::string> book = {
      "BOOK ONE: 1805", "CHAPTER I", "Well,",      "he said,", "book from",
      "the desk.",      "and more.", "CHAPTER II", "He",       "went."};
  const std::vector<std::string_view> lines(book.begin(), book.end());
  // The same lines are split twice; the fourth field of Marks is the match-case switch.
  for (bool match_case : {false, true}) {
    SCOPED_TRACE(match_case);
    RecordingHost host;
    MemorySink sink;
    // The marks and lines are plain ASCII, which GBK encodes unchanged, so no G conversion is
    // needed here.
    split_book(lines, Marks{"BOOK %", "CHAPTER %", "", match_case}, host, sink);
    std::vector<std::string> names;
    for (const auto& p : sink.pieces) names.push_back(path_of(p));
    // With case matched, "BOOK ONE: 1805" has no body line before CHAPTER I, so it is not written
    // on its own. Case-blind, "book from" opens a new level-1 piece holding "book from", "the
    // desk." and "and more." (three lines), which is written beside its folder. CHAPTER II then
    // lies under "book from".
    if (match_case)
      EXPECT_EQ(names, (std::vector<std::string>{"BOOK ONE: 1805/CHAPTER I",
                                                 "BOOK ONE: 1805/CHAPTER II"}));
    else
      EXPECT_EQ(names, (std::vector<std::string>{"BOOK ONE: 1805/CHAPTER I", "book from",
                                                 "book from/CHAPTER II"}));
  }
}

TEST(SplitHost, ReportsProgressAndReadsNumberingPerPiece) {
  // The numbering option is read anew for every piece: switching it between pieces
  // changes the names from the next piece on.
  class Toggling : public RecordingHost {
   public:
    // The reads return false, true, false for the 1st, 2nd and 3rd calls. Only the second written
    // chapter, 第二章 b, gets the three-digit number 第002章.
    bool numbering() override { return (numbering_reads++ % 2) == 1; }
  } host;
  std::vector<std::string> gbk;
  for (const char* l :
       {"////", "第一卷 甲", "第一章 a", "x", "y", "第二章 b", "z", "w", "第三章 c", "u", "v"})
    gbk.push_back(G(l));
  std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  MemorySink sink;
  split_book(lines, Marks{G("第%卷"), G("第%章"), ""}, host, sink);
  // There are four pieces: the preamble plus three chapters. 第一卷 甲 has no line before 第一章 a, so it
  // produces no piece of its own.
  ASSERT_EQ(sink.pieces.size(), 4u);
  EXPECT_EQ(sink.pieces[1].name, G("第一章 a"));
  EXPECT_EQ(sink.pieces[2].name, G("第002章 b"));
  EXPECT_EQ(sink.pieces[3].name, G("第三章 c"));
  // There are three reads for four pieces, so the preamble is written without asking for the
  // numbering option.
  EXPECT_EQ(host.numbering_reads, 3);
  // The book has 11 lines, and the start mark is excluded, leaving 10.
  EXPECT_EQ(host.lines_seen, 10);  // every body line, the start mark excluded
  // One progress message is reported for the start-mark stage and one for the body, in that order.
  EXPECT_EQ(host.progress, (std::vector<std::string>{std::string(lit::kProgressStartMark),
                                                     std::string(lit::kProgressBody)}));
  EXPECT_EQ(host.shown, 1);
}

TEST(SplitFailure, AFailedBodyWriteEndsTheSplit) {
  std::vector<std::string> gbk;
  for (const char* l :
       {"////", "第一卷 甲", "a", "b", "第二卷 乙", "c", "d", "第三卷 丙", "e", "f"})
    gbk.push_back(G(l));
  std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  RecordingHost host;
  MemorySink sink;
  // Writes are counted from 0, so write 2 is the third piece.
  sink.fail_at = 2;  // the preamble and 第一卷 are written, 第二卷 fails
  const SplitOutcome out = split_book(lines, Marks{G("第%卷"), "", ""}, host, sink);
  EXPECT_FALSE(out.completed);
  // The failed target is the piece name with ".txt" appended.
  EXPECT_EQ(out.failed_target, G("第二卷 乙") + ".txt");
  EXPECT_EQ(sink.pieces.size(), 2u);
  EXPECT_EQ(out.pieces_written, 2u);
  // There are 9 body lines after the start mark, so seeing fewer shows that the run stopped at the
  // failed write instead of reading on through 第三卷 丙.
  EXPECT_LT(host.lines_seen, 9);  // the rest of the text is not processed
}

TEST(SplitFailure, APreambleThatCannotBeWrittenEndsTheSplitWithItsTarget) {
  std::vector<std::string> gbk = {G("书"), "////", G("第一卷 甲"), "a", "b"};
  std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  RecordingHost host;
  MemorySink sink;
  sink.fail_at = 0;
  const SplitOutcome out = split_book(lines, Marks{G("第%卷"), "", ""}, host, sink);
  EXPECT_FALSE(out.completed);
  EXPECT_FALSE(out.cancelled);
  // The preamble is named after its first non-empty line 书, and the sink's message comes back
  // unchanged as failed_reason.
  EXPECT_EQ(out.failed_target, G("书") + ".txt");
  EXPECT_EQ(out.failed_reason, "injected");
  EXPECT_EQ(out.pieces_written, 0u);
  EXPECT_TRUE(sink.pieces.empty());
  // A lines_seen of 0 shows that the preamble is written before any body line is taken, so its
  // failure ends the run before the body.
  EXPECT_EQ(host.lines_seen, 0) << "the body is not taken";
}

// A host that asks to stop once it has seen a number of body lines.
class CancellingHost : public RecordingHost {
 public:
  int cancel_after = 0;
  int asked = 0;
  // Every call is counted in asked, and the call that returns true is call number cancel_after +
  // 1.
  bool cancel_requested() override { return ++asked > cancel_after; }
};

// The book has two preamble lines, then the start mark, then 9 body lines (indices 2 to 10). Call
// k of cancel_requested happens at line index 1 + k.
TEST(SplitCancel, TheHostIsAskedOncePerBodyLineAndStopsTheSplit) {
  std::vector<std::string> gbk;
  for (const char* l :
       {"书", "////", "第一卷 甲", "a", "b", "第二卷 乙", "c", "d", "第三卷 丙", "e", "f"})
    gbk.push_back(G(l));
  std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  const struct {
    int cancel_after;
    std::size_t pieces;  // the preamble included
  } cases[] = {{0, 1}, {4, 2}, {7, 3}, {100, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cancel_after);
    CancellingHost host;
    host.cancel_after = c.cancel_after;
    MemorySink sink;
    const SplitOutcome out = split_book(lines, Marks{G("第%卷"), "", ""}, host, sink);
    // There are 9 body lines, so any cancel_after below 9 gets a true answer before the body ends.
    const bool cancelled = c.cancel_after < 9;
    EXPECT_EQ(out.cancelled, cancelled);
    EXPECT_EQ(out.completed, !cancelled);
    EXPECT_EQ(sink.pieces.size(), c.pieces);
    EXPECT_EQ(out.pieces_written, c.pieces);
    // When the run is not cancelled, the host is asked exactly once for each of the 9 body lines.
    EXPECT_EQ(host.asked, cancelled ? c.cancel_after + 1 : 9);
    // The count of body lines taken always matches the count of cancel questions asked.
    EXPECT_EQ(host.lines_seen, host.asked);
  }
}

}  // namespace
}  // namespace filefg

namespace filefg {
namespace {

// The levels the marks give lines taken in order: mark 2 and 3 only under a line of mark 1
// (mark 3 also under one of mark 2), except that a line reading 目录 takes mark 3 anywhere.
struct LevelCase {
  const char* what;
  std::vector<std::string> lines;  // UTF-8
  std::vector<int> levels;
};

class MarkedLevelsTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MarkedLevelsTest, GivesEachLineItsLevel) {
  const LevelCase& c = GetParam();
  // A single mark-3 rule list holds two entries, each closed by "//": a section rule and a 目录
  // rule.
  const Marks marks{test::G("第%卷"), test::G("第%章"), test::G("第%节//目录//")};
  MarkedLevels levels(marks);
  std::vector<int> got;
  // One MarkedLevels object is queried line by line in order, so each result depends on the lines
  // before it. Every line is passed with -1 as the second argument.
  for (const std::string& l : c.lines) got.push_back(levels.level(test::G(l), -1));
  EXPECT_EQ(got, c.levels) << c.what;
}

// Descriptions contain non-ASCII text, which gtest does not allow in test names, so the names are
// built from the case index as case0 to case4.
INSTANTIATE_TEST_SUITE_P(
    Splitter, MarkedLevelsTest,
    ::testing::Values(
        LevelCase{"volume, chapter, section, text",
                  {"第一卷 天下", "第一章 开端", "第一节 起因", "话说"},
                  {1, 2, 3, 0}},
        LevelCase{
            "no chapter before a volume", {"第一章 开端", "第一卷 天下", "第二章"}, {0, 1, 2}},
        LevelCase{"a contents line before any volume", {"目录", "第一节 起因"}, {3, 3}},
        LevelCase{
            "blanks and question marks read as blanks", {"  第一卷?天下", "??第一章"}, {1, 2}},
        LevelCase{"a line of blanks", {"   ", ""}, {0, 0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace filefg
