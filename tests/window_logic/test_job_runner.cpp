// The worker that runs the window's jobs: its reports reach the GUI thread in order, a job
// asks and waits for an answer, a cancel stops it where it looks, a second job waits for the
// first, and a runner that goes away while a job waits ends the wait without a hang. And the
// run's host on the worker: a whole split run whose panel, pause, folder and messages all
// come to the GUI thread.
#include <gtest/gtest.h>

#include <thread>

#include "app/logic/run_view.hpp"
#include "gbk.hpp"
#include "gui_queue.hpp"
#include "hosts.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using namespace std::chrono_literals;
using test::GuiQueue;
using window::JobContext;
using window::JobRunner;

TEST(JobRunner, ReportsArriveOnTheGuiThreadInOrderThenTheEnd) {
  GuiQueue gui;
  JobRunner runner(gui);
  const auto gui_thread = std::this_thread::get_id();
  std::vector<int> seen;
  bool on_gui = true, ended = false;
  ASSERT_TRUE(runner.start(
      [&](JobContext& job) {
        for (int k = 0; k < 100; ++k)
          job.report([&, k] {
            on_gui = on_gui && std::this_thread::get_id() == gui_thread;
            seen.push_back(k);
          });
      },
      [&] { ended = true; }));
  EXPECT_TRUE(runner.busy());
  EXPECT_FALSE(runner.start([](JobContext&) {}));  // one job at a time
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  EXPECT_FALSE(runner.busy());
  ASSERT_EQ(seen.size(), 100u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(seen[k], k);
  EXPECT_TRUE(on_gui);
  // Idle again: the next job starts.
  bool second = false;
  ASSERT_TRUE(runner.start([](JobContext&) {}, [&] { second = true; }));
  EXPECT_TRUE(gui.run_until([&] { return second; }));
}

TEST(JobRunner, AskWaitsForTheGuiThreadsAnswer) {
  GuiQueue gui;
  JobRunner runner(gui);
  int answer = 0;
  bool ended = false;
  ASSERT_TRUE(runner.start([&](JobContext& job) { answer = job.ask<int>([] { return 42; }, -1); },
                           [&] { ended = true; }));
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  EXPECT_EQ(answer, 42);
}

TEST(JobRunner, CancelStopsTheJobWhereItLooksAndEndsAWait) {
  GuiQueue gui;
  JobRunner runner(gui);
  bool ended = false, slept_whole = true, released = true;
  ASSERT_TRUE(runner.start(
      [&](JobContext& job) {
        job.report([&] { runner.cancel(); });
        slept_whole = job.sleep_for(60s);
        // A wait the window never releases ends with the cancel too.
        released = job.wait_released([](std::function<void()>) {});
      },
      [&] { ended = true; }));
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  EXPECT_FALSE(slept_whole);
  EXPECT_FALSE(released);
}

TEST(JobRunner, AWaitEndsWhenTheWindowReleasesIt) {
  GuiQueue gui;
  JobRunner runner(gui);
  std::function<void()> release;
  bool ended = false, released = false;
  ASSERT_TRUE(runner.start(
      [&](JobContext& job) {
        released = job.wait_released([&](std::function<void()> r) { release = std::move(r); });
      },
      [&] { ended = true; }));
  ASSERT_TRUE(gui.run_until([&] { return bool(release); }));
  EXPECT_FALSE(gui.run_until([&] { return ended; }, 50ms));  // still waiting
  release();
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  EXPECT_TRUE(released);
}

TEST(JobRunner, GoingAwayWhileAJobAsksEndsTheAskWithItsFallback) {
  GuiQueue gui;
  int answer = 0;
  bool cancelled = false;
  {
    JobRunner runner(gui);
    ASSERT_TRUE(runner.start([&](JobContext& job) {
      answer = job.ask<int>([] { return 1; }, -1);  // never answered: nobody runs the queue
      cancelled = job.cancel_requested();
    }));
    std::this_thread::sleep_for(20ms);
  }  // joins the worker
  EXPECT_EQ(answer, -1);
  EXPECT_TRUE(cancelled);
  gui.run_until([] { return false; }, 10ms);  // what was posted finds the runner gone
}

// The window side of a run, recording what reached it and on which thread.
class RecordingView : public window::RunView {
 public:
  explicit RecordingView(GuiQueue& gui) : gui_(gui) {}
  std::vector<std::string> events;
  bool off_gui = false;
  bool opens = true;
  std::function<void()> on_pause;

  void show_panel() override { note("show"); }
  void hide_panel() override { note("hide"); }
  void phase_text(const std::string& t) override { note("phase " + t); }
  void line_progress(std::size_t i, std::size_t n, const std::string&) override {
    note("line " + std::to_string(i) + "/" + std::to_string(n));
  }
  void bar_full() override { note("full"); }
  void message(const std::string& t) override { note("message " + t); }
  void start_pause(std::chrono::milliseconds ms, std::function<void()> done) override {
    note("pause " + std::to_string(ms.count()));
    if (on_pause) on_pause();
    gui_.post(done);  // the window's timer, at once
  }
  bool open_folder(const std::filesystem::path&) override {
    note("open");
    return opens;
  }
  void pausing(bool on) override { note(on ? "pausing" : "paused"); }

 private:
  void note(std::string e) {
    off_gui = off_gui || std::this_thread::get_id() != gui_thread_;
    events.push_back(std::move(e));
  }
  GuiQueue& gui_;
  std::thread::id gui_thread_ = std::this_thread::get_id();
};

class WorkerRun : public ::testing::Test {
 protected:
  test::TempDir dir;
  GuiQueue gui;
  std::filesystem::path book = dir / "演义.txt";

  void SetUp() override { test::write_bytes(book, test::crlf(test::kWorkedBook)); }

  RunResult run(RecordingView& view, std::atomic<bool>& numbering, JobRunner& runner,
                bool& unopened) {
    RunResult result;
    bool ended = false;
    EXPECT_TRUE(runner.start(
        [&](JobContext& job) {
          window::WorkerHost host(job, view, numbering, {0ms, 1, 0ms});
          RunInputs in;
          in.source = book;
          in.mark1 = test::G("第%卷");
          in.mark2 = test::G("第%章");
          in.mark3 = test::G("第%节");
          result = run_split(in, host);
          unopened = host.folder_unopened();
        },
        [&] { ended = true; }));
    EXPECT_TRUE(gui.run_until([&] { return ended; }));
    return result;
  }
};

TEST_F(WorkerRun, TheWholeRunReachesTheGuiThread) {
  RecordingView view(gui);
  view.opens = false;
  std::atomic<bool> numbering{false};
  JobRunner runner(gui);
  bool unopened = false;
  const RunResult r = run(view, numbering, runner, unopened);
  EXPECT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(r.pieces_written, 4u);
  EXPECT_TRUE(unopened);
  EXPECT_FALSE(view.off_gui);
  auto at = [&](const std::string& e) {
    return std::find(view.events.begin(), view.events.end(), e) - view.events.begin();
  };
  const auto n = static_cast<std::ptrdiff_t>(view.events.size());
  EXPECT_EQ(at("show"), 0);
  EXPECT_LT(at("line 14/15"), n);  // the last line is always told
  // The pause, then the panel full and gone, then the folder.
  EXPECT_LT(at("pausing"), at("pause 1000"));
  EXPECT_LT(at("pause 1000"), at("full"));
  EXPECT_LT(at("full"), at("hide"));
  EXPECT_LT(at("hide"), at("open"));
  EXPECT_EQ(test::read_tree(dir / "演义分割数据").count("第一卷 天下/第一章 开端.txt"), 1u);
}

TEST_F(WorkerRun, TheNumberingIsReadAsTheWindowHasItNow) {
  RecordingView view(gui);
  std::atomic<bool> numbering{false};
  JobRunner runner(gui);
  bool unopened = false;
  // Switched in the pause: the pieces were written before it, without numbers.
  view.on_pause = [&] { numbering = true; };
  run(view, numbering, runner, unopened);
  EXPECT_EQ(test::read_tree(dir / "演义分割数据").count("第一卷 天下/第一章 开端.txt"), 1u);
  numbering = true;
  view.on_pause = nullptr;
  run(view, numbering, runner, unopened);
  EXPECT_EQ(test::read_tree(dir / "演义分割数据").count("第001卷 天下/第001章 开端.txt"), 1u);
}

TEST_F(WorkerRun, ACancelInThePauseLeavesThePreviousOutput) {
  RecordingView view(gui);
  std::atomic<bool> numbering{false};
  JobRunner runner(gui);
  bool unopened = false;
  run(view, numbering, runner, unopened);
  const auto before = test::read_tree(dir / "演义分割数据");
  numbering = true;
  view.events.clear();
  view.on_pause = [&] { runner.cancel(); };
  const RunResult r = run(view, numbering, runner, unopened);
  EXPECT_EQ(r.status, RunStatus::cancelled);
  EXPECT_EQ(test::read_tree(dir / "演义分割数据"), before);
  EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "open"), 0);
}

TEST_F(WorkerRun, AMessageWaitsUntilTheWindowHasShownIt) {
  RecordingView view(gui);
  std::atomic<bool> numbering{false};
  JobRunner runner(gui);
  bool unopened = false;
  book = dir / "无.txt";  // missing
  const RunResult r = run(view, numbering, runner, unopened);
  EXPECT_EQ(r.status, RunStatus::source_missing);
  ASSERT_EQ(view.events.size(), 1u);
  EXPECT_EQ(view.events[0], "message " + r.message);
}

TEST(ProgressLine, CutsALongLineOnACharacterBoundary) {
  const std::string han = test::G("中");
  EXPECT_EQ(window::progress_line(7, test::G("第一章")), "7:" + test::G("第一章"));
  std::string line = "a";
  for (int k = 0; k < 150; ++k) line += han;
  std::string want = "7:a";
  for (int k = 0; k < 99; ++k) want += han;
  EXPECT_EQ(window::progress_line(7, line), want + "...");
}

}  // namespace
}  // namespace filefg
