// The window's states and its words about the marks: one job at a time, the pause, a cancel,
// a close during a job; the question before a run that would write one file, the hint under
// the marks, 自动识别's line; the design's scale on a small screen; the controls' values as a
// run's inputs.
#include <gtest/gtest.h>

#include "app/logic/advice.hpp"
#include "app/logic/controls.hpp"
#include "app/logic/scale.hpp"
#include "app/logic/window_state.hpp"
#include "gbk.hpp"

namespace filefg {
namespace {

using test::G;
using window::Job;
using window::Phase;
using window::WindowState;

// A job locks the window from begin() until ended(), and begin() refuses every job, the running
// one too, while locked. pause() only flips between running and pausing, and after cancel() the
// phase stays cancelling whatever pause() says. ended() returns false here because no close was
// asked, and it still brings the phase back to idle so that a new job can begin.
TEST(WindowState, OneJobAtATimeLockedFromItsStartToItsEnd) {
  WindowState s;
  EXPECT_FALSE(s.locked());
  EXPECT_FALSE(s.cancel());  // nothing to stop
  ASSERT_TRUE(s.begin(Job::split));
  EXPECT_TRUE(s.locked());
  for (Job other : {Job::split, Job::autodetect, Job::preview}) EXPECT_FALSE(s.begin(other));
  EXPECT_EQ(s.job(), Job::split);
  s.pause(true);
  EXPECT_EQ(s.phase(), Phase::pausing);
  s.pause(false);
  EXPECT_EQ(s.phase(), Phase::running);
  EXPECT_TRUE(s.cancel());
  EXPECT_EQ(s.phase(), Phase::cancelling);
  s.pause(true);  // a cancel is not undone by the pause
  EXPECT_EQ(s.phase(), Phase::cancelling);
  EXPECT_FALSE(s.ended());
  EXPECT_FALSE(s.locked());
  EXPECT_EQ(s.phase(), Phase::idle);
  EXPECT_TRUE(s.begin(Job::preview));
}

// close_requested() answers whether the window may close now. During a job it answers false and
// leaves a close pending; the job's ended() then returns true once and clears that, so the next
// job's end closes nothing.
TEST(WindowState, ACloseDuringAJobClosesTheWindowOnceItHasEnded) {
  WindowState s;
  EXPECT_TRUE(s.close_requested());  // idle: at once
  ASSERT_TRUE(s.begin(Job::autodetect));
  EXPECT_FALSE(s.close_requested());
  EXPECT_TRUE(s.close_pending());
  EXPECT_TRUE(s.ended());
  EXPECT_FALSE(s.close_pending());
  ASSERT_TRUE(s.begin(Job::split));
  EXPECT_FALSE(s.ended());  // no close asked this time
}

// read and the three mark flags become the MarkHits handed to question_before_run; plan attaches
// an empty PlanRows, which is enough to make the run one by plan.
struct QuestionCase {
  const char* what;
  bool read, mark1, mark2, mark3;
  const char* mark1_text;
  const char* mark2_text;
  bool plan;
  const char* question;  // "" for none
};

class Question : public ::testing::TestWithParam<QuestionCase> {};

// The question is optional, so value_or("") lets the cases with no question be written as "".
TEST_P(Question, AsksOnlyWhenTheWholeBookWouldBeOneFile) {
  const QuestionCase& c = GetParam();
  RunInputs in;
  in.mark1 = G(c.mark1_text);
  in.mark2 = G(c.mark2_text);
  if (c.plan) in.plan = std::make_shared<PlanRows>();
  MarkHits hits;
  hits.read = c.read;
  hits.mark1 = c.mark1;
  hits.mark2 = c.mark2;
  hits.mark3 = c.mark3;
  const auto q = window::question_before_run(in, hits);
  EXPECT_EQ(q.value_or(""), c.question) << c.what;
}

// A question comes only when the book was read, mark 1 is not empty, there is no plan and mark 1
// takes no line; mark 2 or 3 taking lines only adds that they cannot count without mark 1.
INSTANTIATE_TEST_SUITE_P(
    Advice, Question,
    ::testing::Values(
        QuestionCase{"mark 1 takes lines", true, true, false, false, "第%卷", "第%章", false, ""},
        QuestionCase{"no mark takes a line", true, false, false, false, "第%卷", "第%章", false,
                     "特征标志1“第%卷”在书中找不到任何一行，全书将写成一个文件。"},
        QuestionCase{
            "mark 2 takes lines but never counts", true, false, true, true, "第%卷", "第%章", false,
            "特征标志1“第%卷”在书中找不到任何一行，特征标志2、3因此也不起作用，全书将写成一"
            "个文件。"},
        QuestionCase{"the book could not be read: the run says why", false, false, false, false,
                     "第%卷", "第%章", false, ""},
        QuestionCase{"an empty mark 1: the run says so", true, false, false, false, "", "", false,
                     ""},
        QuestionCase{"a run by plan takes no mark", true, false, false, false, "第%卷", "", true,
                     ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The hint passes over the contents entry and the full-width blank that opens the heading, and
// shows the first real heading through heading_sample. It stays empty once mark 1 takes a line,
// when the plan has no entry, or when the book was not read.
TEST(Advice, TheHintShowsTheBooksFirstHeadingWhenNoMarkTakesALine) {
  HeadingPlan plan;
  plan.entries.push_back(PlanEntry{5, kContentsLevel, -1, 0, G("目录"), {}});
  plan.entries.push_back(PlanEntry{9, 1, 1, 0, G("　第一回 宴桃园豪杰三结义"), {}});
  MarkHits none{true, false, true, true};
  EXPECT_EQ(window::marks_hint(none, plan), "本书标题如“第一回 …”，可按“自动识别”");
  MarkHits taken{true, true, true, true};
  EXPECT_EQ(window::marks_hint(taken, plan), "");
  EXPECT_EQ(window::marks_hint(none, HeadingPlan{}), "");  // no heading found either
  MarkHits unread{false, false, false, false};
  EXPECT_EQ(window::marks_hint(unread, plan), "");
}

// A heading is cut at its first blank, half- or full-width, and " …" is added. A heading with no
// blank is kept to its first eight characters, so 第一百二十三章天 keeps the 天, and a short one like 楔子
// comes back whole.
TEST(Advice, AHeadingSampleEndsAtItsFirstBlank) {
  EXPECT_EQ(window::heading_sample(G("第一章 开端")), "第一章 …");
  EXPECT_EQ(window::heading_sample(G("第一章　开端")), "第一章 …");  // a full-width blank
  EXPECT_EQ(window::heading_sample(G("楔子")), "楔子");
  EXPECT_EQ(window::heading_sample(G("第一百二十三章天下大势分久必合")), "第一百二十三章天 …");
}

// Each suggested level gives its mark, its count and a sample of its first example. The
// differences are only_plan plus only_marks, 3 + 1 = 4. With no proposal the line falls back to
// the plan's own size, 122 entries.
TEST(Advice, AutodetectsLineGivesEachLevelAndWhereThePlanCutsOtherwise) {
  BookStudy s;
  EXPECT_EQ(window::autodetect_line(s), "");
  Suggestion p;
  p.mark1 = G("第%卷");
  p.mark2 = G("第%回");
  p.levels.push_back(SuggestedLevel{1, G("第%卷"), 2, {G("第一卷 上"), G("第二卷 下")}});
  p.levels.push_back(SuggestedLevel{2, G("第%回"), 120, {G("第一回 宴桃园")}});
  s.proposals.push_back(p);
  s.plan.entries.resize(122);
  EXPECT_EQ(window::autodetect_line(s), "第%卷 2 个，如“第一卷 …”；第%回 120 个，如“第一回 …”");
  s.agreement.only_plan = 3;
  s.agreement.only_marks = 1;
  EXPECT_EQ(window::autodetect_line(s),
            "第%卷 2 个，如“第一卷 …”；第%回 120 个，如“第一回 …”。方案与标志有 4 处不同，"
            "可按“预览”按方案分割");
  s.proposals.clear();
  EXPECT_EQ(window::autodetect_line(s),
            "特征标志找不到这些标题；方案找到 122 个，可按“预览”按方案分割");
}

struct ScaleCase {
  const char* what;
  window::Size available;
  double scale;
};

class Scale : public ::testing::TestWithParam<ScaleCase> {};

// The design is 581 by 621 with margins of 8 and 30. "fits exactly" is 589 = 581 + 8 and 651 = 621
// + 30. The scale is the smaller of the two ratios, capped at 1 and held at kMinScale below, and
// an unknown screen of 0 by 0 keeps 1.
TEST_P(Scale, TheDesignShrinksWholeToFitTheScreen) {
  const ScaleCase& c = GetParam();
  EXPECT_NEAR(window::fit_scale({581, 621}, 8, 30, c.available), c.scale, 0.001) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Design, Scale,
    ::testing::Values(ScaleCase{"fits", {1920, 1040}, 1.0},
                      ScaleCase{"fits exactly", {589, 651}, 1.0},
                      // 1920 x 1080 at 2: 960 x 540, less a task bar of 30
                      ScaleCase{"too low", {960, 510}, 480.0 / 621},
                      ScaleCase{"too narrow", {400, 1000}, 392.0 / 581},
                      ScaleCase{"far too small: the least scale", {300, 200}, window::kMinScale},
                      ScaleCase{"no screen known", {0, 0}, 1.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Halves round up, so 290.5 becomes 291. Any length above zero keeps at least one pixel, while
// zero stays zero.
TEST(Design, ALengthScalesToTheNearestPixelAndNeverVanishes) {
  EXPECT_EQ(window::scaled(581, 0.5), 291);
  EXPECT_EQ(window::scaled(1, 0.6), 1);
  EXPECT_EQ(window::scaled(0, 0.6), 0);
  EXPECT_EQ(window::scaled(13, 1.0), 13);
}

// The marks go into the engine's text through G, while " " and "" pass as they are. utf8_output
// picks UTF-8 output, and the reset mode comes out as create_after_pause. A plan appears only when
// rows are passed, and epub_output alone turns the format to EPUB.
TEST(Controls, TheValuesBecomeTheRunsInputsInTheEnginesText) {
  window::ControlValues v;
  v.source = "/书/演义.txt";
  v.mark1 = "第%回";
  v.mark2 = " ";
  v.mark3 = "";
  v.utf8_output = true;
  const RunInputs in = window::run_inputs(v, nullptr);
  EXPECT_EQ(in.mark1, G("第%回"));
  EXPECT_EQ(in.mark2, " ");
  EXPECT_EQ(in.mark3, "");
  EXPECT_EQ(in.source, std::filesystem::path("/书/演义.txt"));
  EXPECT_EQ(in.output_encoding, OutputEncoding::utf8);
  EXPECT_EQ(in.reset_mode, ResetMode::create_after_pause);
  EXPECT_FALSE(in.plan);
  EXPECT_EQ(in.format, OutputFormat::folder);
  auto rows = std::make_shared<PlanRows>(PlanRows{{3, 1}});
  EXPECT_EQ(window::run_inputs(v, nullptr, rows).plan, rows);
  v.epub_output = true;  // EPUB: the e-book, by the marks or by the plan alike
  EXPECT_EQ(window::run_inputs(v, nullptr).format, OutputFormat::epub);
  EXPECT_EQ(window::run_inputs(v, nullptr, rows).format, OutputFormat::epub);
}

}  // namespace
}  // namespace filefg
