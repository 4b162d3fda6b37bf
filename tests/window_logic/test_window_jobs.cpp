// The window's reading jobs and the preview's words: the hint says what the book's headings
// look like only when mark 1 takes none of them; the preview opens on the marks' headings or
// on 自动识别's plan, says why it cannot open, and opens on nothing once cancelled; a row's
// cells and notes are what the plan and the edits made of it. Book files have ASCII names,
// so that the same tests run on Windows.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/logic/window_jobs.hpp"
#include "gbk.hpp"
#include "gui_queue.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::G;

// A book whose headings are 第…回 with a preamble: mark 1 第%卷 takes none of them.
const std::vector<std::string> kHuiBook = {
    "演义",   "////",   "第一回 宴桃园", "正文一", "正文二", "第二回 怒鞭督邮",
    "正文三", "正文四", "第三回 议温明", "正文五", "正文六", "第四回 废汉帝",
    "正文七", "正文八"};

class Jobs : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path book = dir / "book.txt";
  void SetUp() override { test::write_bytes(book, test::crlf(kHuiBook)); }
  RunInputs inputs(const char* mark1, const char* mark2 = "", const char* mark3 = "") const {
    window::ControlValues v;
    v.source = book;
    v.mark1 = mark1;
    v.mark2 = mark2;
    v.mark3 = mark3;
    return window::run_inputs(v, nullptr);
  }
};

TEST_F(Jobs, TheHintIsGivenOnlyWhenMarkOneTakesNoHeading) {
  const struct {
    const char* mark1;
    bool missing_book;
    bool hint;
  } cases[] = {
      {"第%卷", false, true}, {"第%回", false, false}, {"", false, false}, {"第%卷", true, false}};
  for (const auto& c : cases) {
    RunInputs in = inputs(c.mark1);
    if (c.missing_book) in.source = dir / "none.txt";
    const std::string hint = window::book_hint(in, native_fs());
    EXPECT_EQ(!hint.empty(), c.hint) << c.mark1 << " " << c.missing_book << ": " << hint;
    if (c.hint) {
      EXPECT_NE(hint.find("第一回"), std::string::npos) << hint;
    }
  }
}

TEST_F(Jobs, TheStudyHoldsWhileTheBookAndTheMarksItFilledInStand) {
  window::ControlValues studied;
  studied.source = book;
  studied.mark1 = "第%回";
  window::ControlValues now = studied;
  now.numbering = false;  // not a mark: the study still holds
  now.utf8_output = true;
  EXPECT_TRUE(window::study_holds(studied, now));
  const std::function<void(window::ControlValues&)> changes[] = {
      [&](window::ControlValues& v) { v.source = dir / "other.txt"; },
      [](window::ControlValues& v) { v.mark1 = "第%卷"; },
      [](window::ControlValues& v) { v.mark2 = "第%章"; },
      [](window::ControlValues& v) { v.mark3 = "第%节//"; }};
  for (std::size_t k = 0; k < std::size(changes); ++k) {
    window::ControlValues changed = studied;
    changes[k](changed);
    EXPECT_FALSE(window::study_holds(studied, changed)) << k;
  }
}

TEST_F(Jobs, ThePreviewOpensOnTheMarksHeadingsOrOnTheStudysPlan) {
  const window::PreviewMade by_marks = window::make_preview(inputs("第%回"), nullptr, false);
  ASSERT_TRUE(by_marks.editor) << by_marks.message;
  EXPECT_TRUE(by_marks.message.empty());
  ASSERT_EQ(by_marks.editor->size(), 4u);
  EXPECT_EQ(by_marks.editor->row(0).line, 2u);
  EXPECT_EQ(by_marks.editor->book().preamble_end, 1u);
  EXPECT_EQ(by_marks.editor->book().book_lines, kHuiBook.size());
  EXPECT_EQ(by_marks.editor->files(), 5u);  // the preamble and four chapters

  // 自动识别 on the same book: the plan finds the same four headings.
  auto study = std::make_shared<const BookStudy>(window::autodetect_study(book, native_fs()));
  ASSERT_EQ(study->status, RunStatus::done);
  const window::PreviewMade by_plan = window::make_preview(inputs("第%卷"), study, true);
  ASSERT_TRUE(by_plan.editor);
  ASSERT_EQ(by_plan.editor->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(by_plan.editor->row(i).line, by_marks.editor->row(i).line) << i;
  // Numbering as asked: the names are the run's.
  EXPECT_EQ(shown_utf8(by_plan.editor->shape(0).file), "第001回 宴桃园.txt");

  // Marks that take no line of the book, and no study: the book's own heading plan.
  const window::PreviewMade by_book = window::make_preview(inputs("第%卷"), nullptr, false);
  ASSERT_TRUE(by_book.editor) << by_book.message;
  ASSERT_EQ(by_book.editor->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(by_book.editor->row(i).line, by_marks.editor->row(i).line) << i;
}

TEST_F(Jobs, ThePreviewSaysWhyItCannotOpenAndOpensOnNothingOnceCancelled) {
  RunInputs missing = inputs("第%回");
  missing.source = dir / "none.txt";
  const window::PreviewMade a = window::make_preview(missing, nullptr, false);
  EXPECT_FALSE(a.editor);
  EXPECT_EQ(shown_utf8(a.message).rfind("源文件不存在", 0), 0u) << shown_utf8(a.message);

  const window::PreviewMade b = window::make_preview(inputs(""), nullptr, false);
  EXPECT_FALSE(b.editor);
  EXPECT_EQ(shown_utf8(b.message), "特征标志1不能为空!");

  const std::atomic<bool> cancel{true};
  const window::PreviewMade c = window::make_preview(inputs("第%回"), nullptr, false, &cancel);
  EXPECT_FALSE(c.editor);
  EXPECT_TRUE(c.message.empty());
}

TEST_F(Jobs, ARowsCellsFollowItsEdits) {
  window::PreviewMade made = window::make_preview(inputs("第%回"), nullptr, false);
  ASSERT_TRUE(made.editor);
  window::PlanEditor& e = *made.editor;
  EXPECT_EQ(window::preview_column(0), "标题");
  EXPECT_EQ(window::preview_column(6), "提示");
  EXPECT_EQ(window::preview_column(7), "");
  const std::vector<std::string> first = {
      "第一回 宴桃园", "1", "3", "第一回 宴桃园.txt", "3", "13", ""};
  for (std::size_t c = 0; c < window::kPreviewColumns; ++c)
    EXPECT_EQ(window::preview_cell(e, 0, c), first[c]) << c;
  EXPECT_FALSE(window::row_greyed(e, 0));
  EXPECT_EQ(window::preview_summary(e, "D:/out"), "4 个标题（保留 4 个），将写入 5 个文件：D:/out");

  e.toggle(1);  // 第二回 left out: its lines go to 第一回's file
  EXPECT_TRUE(window::row_greyed(e, 1));
  EXPECT_EQ(window::preview_cell(e, 1, 3), "");
  EXPECT_EQ(window::preview_cell(e, 1, 4), "");
  EXPECT_EQ(window::preview_cell(e, 0, 4), "6");
  EXPECT_EQ(window::preview_summary(e, "D:/out"), "4 个标题（保留 3 个），将写入 4 个文件：D:/out");

  e.set_contents(2);
  EXPECT_EQ(window::preview_cell(e, 2, 1), "目录");
  EXPECT_EQ(window::added_level(e, 2), 2);  // the contents' entry gives no level
  e.set_level(3, 3);
  EXPECT_EQ(window::added_level(e, 3), 3);
  EXPECT_EQ(window::added_level(e, window::kNoLine), 2);
  const std::size_t added = e.add_heading(4, G("正文二"), 1);
  EXPECT_EQ(window::preview_cell(e, added, 6), "新加");
}

TEST(CancelFlag, TheJobsFlagIsSetByTheWindowsCancel) {
  // The preview's reading takes the job's flag: a cancel from the window reaches it there.
  test::GuiQueue gui;
  window::JobRunner runner(gui);
  std::atomic<bool> started{false}, saw{false};
  bool ended = false;
  ASSERT_TRUE(runner.start(
      [&](window::JobContext& job) {
        const std::atomic<bool>* flag = job.cancel_flag();
        EXPECT_FALSE(flag->load());
        started = true;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!flag->load() && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saw = flag->load();
      },
      [&] { ended = true; }));
  while (!started) std::this_thread::yield();
  runner.cancel();
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  EXPECT_TRUE(saw);
}

TEST(RowNotes, EachFlagHasItsWordsInTheirOrder) {
  const struct {
    unsigned flags;
    bool added, in_preamble, carried;
    const char* want;
  } cases[] = {
      {0, false, false, false, ""},
      {kGapBefore, false, false, false, "前有缺号"},
      {kCut | kFillsGap, false, false, false, "补缺号，截短"},
      {kRepeatKept | kSameNumber | kRestart, false, false, false, "重复，同号，重新编号"},
      {kUnnumbered | kFromContents, true, false, false, "新加，无编号，据目录"},
      {kGluedBefore | kRunsOn | kProse, false, false, false, "标题在上行末，连正文，像句子"},
      {0, false, true, false, "在起始标志前"},
      {0, false, false, true, "行少，并入下一标题的文件"},
  };
  for (const auto& c : cases) {
    window::EditRow r;
    r.flags = c.flags;
    r.added = c.added;
    window::RowShape s;
    s.in_preamble = c.in_preamble;
    s.carried = c.carried;
    EXPECT_EQ(window::row_notes(r, s), c.want) << c.flags;
  }
  // A row left out is not carried into anything.
  window::EditRow out;
  out.kept = false;
  window::RowShape carried;
  carried.carried = true;
  EXPECT_EQ(window::row_notes(out, carried), "");
}

TEST(TextLine, TheNumberIsRightAlignedInSixPlaces) {
  EXPECT_EQ(window::text_line(0, G("第一回")), "     1  第一回");
  EXPECT_EQ(window::text_line(123456, ""), "123457  ");
}

}  // namespace
}  // namespace filefg
