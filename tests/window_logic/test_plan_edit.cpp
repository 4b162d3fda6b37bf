// The preview's editable plan: the rows a run by marks takes, and after every kind of edit
// the names, files and counts the editor shows are those a run by its rows writes; the
// plan saved and opened again runs the same tree.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/logic/plan_edit.hpp"
#include "app/logic/plan_io.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "split/preview.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::G;
using window::PlanEditor;

// 28 lines: 0..2 are the preamble, 3..6 a contents list before any volume, and "第三章 丙" is a
// heading twice (19 and 22), so two files want the same name.
const std::vector<std::string> kBook = {"书名",      "作者：某人", "////",                 // 0..2
                                        "目录",      "第一章 甲",  "第二章 乙", "",        // 3..6
                                        "第一卷 上", "第一章 甲",  "正文一",    "正文二",  // 7..10
                                        "第一节 小", "正文三",     "正文四",               // 11..13
                                        "第二章 乙", "正文五",     "正文六",    "正文七",  // 14..17
                                        "第二卷 下", "第三章 丙",  "正文八",    "正文九",  // 18..21
                                        "第三章 丙", "正文十",     "正文十一",             // 22..24
                                        "尾声",      "正文十二",   "全书完。"};            // 25..27

std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Each test writes kBook with CR LF breaks and builds one index over it, shared by the editor and
// the plan loader.
class PlanEdit : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path book = dir / "书.txt";
  std::shared_ptr<const window::BookIndex> index;

  void SetUp() override {
    test::write_bytes(book, test::crlf(kBook));
    index = window::BookIndex::build(book, native_fs());
    ASSERT_TRUE(index->ok());
  }
  RunInputs marks() const {
    RunInputs in;
    in.source = book;
    in.mark1 = G("第%卷");
    in.mark2 = G("第%章");
    in.mark3 = G("第%节");
    in.reset_mode = ResetMode::create_at_once;
    return in;
  }
  PlanEditor editor(bool numbering = false) const {
    // The preview starts after the preamble, at the first heading's line, or at kNoLine when the
    // marks find no heading.
    const window::MarkedRows m = window::rows_of_marks(marks());
    EXPECT_EQ(m.status, RunStatus::done);
    const std::size_t first = m.rows.empty() ? window::kNoLine : m.rows.front().line;
    return PlanEditor(window::preview_book(book, nullptr, index, m.preamble_end, first), m.rows,
                      numbering);
  }
  // The tree a run by the editor's rows writes.
  std::map<std::string, std::string> run(const PlanEditor& e, bool numbering) const {
    // The marks stay in the inputs, but in.plan carries the editor's rows, so the run follows the
    // edited plan.
    RunInputs in = marks();
    in.plan = e.run_rows();
    test::RecordingHost host;
    host.number = numbering;
    EXPECT_EQ(run_split(in, host).status, RunStatus::done);
    return test::read_tree(dir / "书分割数据");
  }
};

TEST_F(PlanEdit, TheMarksRowsAreTheHeadingsTheirRunTakes) {
  const window::MarkedRows m = window::rows_of_marks(marks());
  EXPECT_EQ(m.preamble_end, 2u);
  EXPECT_EQ(m.book_lines, kBook.size());
  std::vector<std::pair<std::size_t, int>> got;
  for (const window::EditRow& r : m.rows) got.emplace_back(r.line, r.level);
  // 第一章 and 第二章 of the contents come before any volume: mark 2 takes them not.
  const std::vector<std::pair<std::size_t, int>> want = {{7, 1},  {8, 2},  {11, 3}, {14, 2},
                                                         {18, 1}, {19, 2}, {22, 2}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(m.rows[0].text, G("第一卷 上"));
}

TEST_F(PlanEdit, AMissingBookOrAnEmptyMarkIsWhatTheRunWouldSay) {
  RunInputs in = marks();
  in.mark1.clear();
  EXPECT_EQ(window::rows_of_marks(in).status, RunStatus::mark1_empty);
  in.source = dir / "无.txt";
  EXPECT_EQ(window::rows_of_marks(in).status, RunStatus::source_missing);
}

struct EditCase {
  const char* what;
  bool numbering;
  std::function<void(PlanEditor&)> edit;
};

class Edits : public PlanEdit, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, TheFilesShownAreTheFilesTheRunWrites) {
  const EditCase& c = GetParam();
  PlanEditor e = editor(c.numbering);
  c.edit(e);
  const auto tree = run(e, c.numbering);
  // files() must equal the number of files the run writes.
  EXPECT_EQ(e.files(), tree.size()) << c.what;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const window::RowShape& s = e.shape(i);
    // A row left out has no file name.
    if (!e.row(i).kept) {
      EXPECT_TRUE(s.file.empty());
      continue;
    }
    lines += s.lines;
    // The file name shown is looked up in the written tree through shown_utf8, so it must name a
    // real file.
    const std::string file = shown_utf8(s.file);
    EXPECT_EQ(tree.count(file), 1u) << c.what << ": row " << i << " " << file;
    // A carried heading's lines open the next kept heading's file.
    if (s.carried) {
      std::size_t next = i + 1;
      while (next < e.size() && !e.row(next).kept) ++next;
      // A carried heading needs a kept heading after it to take its lines.
      ASSERT_LT(next, e.size());
      EXPECT_EQ(s.file, e.shape(next).file) << c.what;
    }
  }
  // Every line from the first kept heading on belongs to one kept heading.
  std::size_t first = window::kNoLine;
  // The first kept heading outside the preamble starts the counted lines; from there each line
  // falls to one kept heading, e.g. 28 − 7 = 21 lines as the marks take them, and 0 when every
  // heading is left out.
  for (std::size_t i = 0; i < e.size() && first == window::kNoLine; ++i)
    if (e.row(i).kept && !e.shape(i).in_preamble) first = e.row(i).line;
  EXPECT_EQ(lines, first == window::kNoLine ? 0 : kBook.size() - first) << c.what;
}

// Row index of the heading at a book line; the test fails when no row stands there.
std::size_t at_line(const PlanEditor& e, std::size_t line) {
  const std::size_t i = e.row_at_line(line);
  EXPECT_NE(i, window::kNoLine) << line;
  return i;
}

INSTANTIATE_TEST_SUITE_P(
    Preview, Edits,
    ::testing::Values(
        EditCase{"as the marks take them", false, [](PlanEditor&) {}},
        EditCase{"numbered", true, [](PlanEditor&) {}},
        EditCase{"a section left out", false, [](PlanEditor& e) { e.toggle(at_line(e, 11)); }},
        EditCase{"a volume left out", false, [](PlanEditor& e) { e.toggle(at_line(e, 18)); }},
        EditCase{"a chapter made a section", false,
                 [](PlanEditor& e) { e.set_level(at_line(e, 14), 3); }},
        EditCase{"a section made a volume, numbered", true,
                 [](PlanEditor& e) { e.set_level(at_line(e, 11), 1); }},
        EditCase{"the contents entry added", false,
                 [](PlanEditor& e) {
                   // add_heading(line, text, level) returns the new row's index; that row is then
                   // made the contents entry.
                   const std::size_t i = e.add_heading(3, G("目录"), 1);
                   e.set_contents(i);
                 }},
        EditCase{"the epilogue added, numbering switched on", true,
                 [](PlanEditor& e) {
                   e.add_heading(25, G("尾声"), 2);
                   e.set_numbering(true);
                 }},
        EditCase{"every heading left out", false,
                 [](PlanEditor& e) {
                   // Every row dropped: the run writes no file and no line is counted.
                   for (std::size_t i = 0; i < e.size(); ++i) e.set_kept(i, false);
                 }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PlanEdit, TheTreeFollowsTheLevels) {
  PlanEditor e = editor();
  const std::size_t v1 = at_line(e, 7), c1 = at_line(e, 8), s1 = at_line(e, 11),
                    c2 = at_line(e, 14), v2 = at_line(e, 18);
  // children(-1) gives the top-level rows; here the two volumes.
  EXPECT_EQ(e.children(-1), (std::vector<std::size_t>{v1, v2}));
  EXPECT_EQ(e.children(int(v1)), (std::vector<std::size_t>{c1, c2}));
  EXPECT_EQ(e.children(int(c1)), (std::vector<std::size_t>{s1}));
  // A row's parent is the nearest earlier row of a lower level, so chapter 2 now falls under
  // chapter 1.
  e.set_level(c2, 3);  // now a section of chapter 1
  EXPECT_EQ(e.children(int(c1)), (std::vector<std::size_t>{s1, c2}));
  EXPECT_EQ(e.shape(c2).parent, int(c1));
  const std::size_t toc = e.add_heading(3, G("目录"), kContentsLevel);
  EXPECT_EQ(e.shape(toc).parent, -1);
  EXPECT_EQ(e.children(-1).front(), toc);
  // A heading in the preamble takes no line: no file.
  const std::size_t pre = e.add_heading(1, G("作者：某人"), 1);
  EXPECT_TRUE(e.shape(pre).in_preamble);
  EXPECT_TRUE(e.shape(pre).file.empty());
}

TEST_F(PlanEdit, CountsAreTheLinesAndCharactersToTheNextHeading) {
  PlanEditor e = editor();
  const std::size_t c1 = at_line(e, 8);
  EXPECT_EQ(e.shape(c1).lines, 3u);  // 第一章 甲, 正文一, 正文二
  EXPECT_EQ(e.shape(c1).chars, code_points("第一章 甲") + code_points("正文一") * 2);
  EXPECT_FALSE(e.shape(c1).carried);
  EXPECT_TRUE(e.shape(at_line(e, 7)).carried);  // the volume's one line opens chapter 1's file
  e.toggle(at_line(e, 11));                     // the section's lines join chapter 1's
  EXPECT_EQ(e.shape(c1).lines, 6u);
  // The second "第三章 丙" in the same folder gets " (2)" after its name.
  EXPECT_EQ(e.shape(at_line(e, 22)).file, G("第二卷 下/第三章 丙 (2).txt"));
}

TEST_F(PlanEdit, ASavedPlanOpensAsTheSameRowsAndRunsTheSameTree) {
  PlanEditor e = editor(true);
  e.toggle(at_line(e, 11));
  e.add_heading(25, G("尾声"), 2);
  const auto by_editor = run(e, true);
  const std::filesystem::path plan = dir / "书.plan";
  // An empty string from save_plan means the plan was written.
  ASSERT_EQ(window::save_plan(e, plan, native_fs()), "");
  const window::LoadedPlan back = window::load_plan(plan, book, native_fs(), *index);
  ASSERT_EQ(back.message, "");
  // No row was counted as changed when the saved plan was read back.
  EXPECT_EQ(back.changed, 0u);
  std::vector<std::pair<std::size_t, int>> saved, read;
  for (const PlanFileRow& r : e.file_rows()) saved.emplace_back(r.line, r.level);
  for (const window::EditRow& r : back.rows) read.emplace_back(r.line, r.level);
  EXPECT_EQ(read, saved);
  EXPECT_EQ(back.rows.back().text, G("尾声"));
  // The command line's reading of the same file runs the same tree.
  const PlanFile file = read_plan_file(plan, native_fs());
  ASSERT_EQ(file.error, PlanFileError::none);
  RunInputs in = marks();
  in.plan = plan_rows(file.rows);
  test::RecordingHost host;
  host.number = true;
  ASSERT_EQ(run_split(in, host).status, RunStatus::done);
  EXPECT_EQ(test::read_tree(dir / "书分割数据"), by_editor);
}

TEST_F(PlanEdit, APlanFileThatDoesNotFitTheBookIsRefusedWithAReason) {
  const std::filesystem::path plan = dir / "坏.plan";
  // Row 999 lies past the 28-line book, so the plan is refused with a message and no rows.
  test::write_bytes(plan, "8\t2\t第一章 甲\n999\t1\t不存在\n");
  const window::LoadedPlan past = window::load_plan(plan, book, native_fs(), *index);
  EXPECT_NE(past.message, "");
  EXPECT_TRUE(past.rows.empty());
  // A line number that is not digits is refused too, as is a plan file that does not exist.
  test::write_bytes(plan, "八\t2\n");
  EXPECT_NE(window::load_plan(plan, book, native_fs(), *index).message, "");
  EXPECT_NE(window::load_plan(dir / "无.plan", book, native_fs(), *index).message, "");
}

}  // namespace
}  // namespace filefg
