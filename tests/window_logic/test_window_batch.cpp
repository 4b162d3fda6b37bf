// Several books in one job of the window: the one bar across them, each book's view of its
// run (the panel up from the first book to the end, the texts telling the batch, messages
// kept for the summary, no folder opened), the question before the batch, the summary, and
// whole batches on the worker: every answer of the question and a cancel in the middle.
#include <gtest/gtest.h>

#include <thread>

#include "app/logic/batch.hpp"
#include "gbk.hpp"
#include "gui_queue.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using namespace std::chrono_literals;
using test::G;
using test::GuiQueue;
using window::BatchBar;
using window::BatchBook;
using window::kBatchUnits;

// The window side, recording what reached it (texts as they came, engine text).
class Recorder : public window::RunView {
 public:
  explicit Recorder(GuiQueue* gui = nullptr) : gui_(gui) {}
  std::vector<std::string> events;
  std::vector<std::size_t> units;  // the bar's positions, in order
  std::function<void()> on_pause;

  void show_panel() override { events.push_back("show"); }
  void hide_panel() override { events.push_back("hide"); }
  void phase_text(const std::string& t) override { events.push_back("phase " + t); }
  void line_progress(std::size_t i, std::size_t n, const std::string& label) override {
    EXPECT_EQ(n, kBatchUnits);
    units.push_back(i);
    events.push_back("line " + label);
  }
  void bar_full() override { events.push_back("full"); }
  void message(const std::string& t) override { events.push_back("message " + t); }
  void start_pause(std::chrono::milliseconds, std::function<void()> done) override {
    events.push_back("pause");
    if (on_pause) on_pause();
    if (gui_) gui_->post(done);
  }
  bool open_folder(const std::filesystem::path&) override {
    events.push_back("open");
    return true;
  }

 private:
  GuiQueue* gui_;
};

struct BarCase {
  const char* what;
  std::vector<std::uint64_t> sizes;
  std::vector<std::size_t> starts;  // of each book, then kBatchUnits
};

class BarShares : public ::testing::TestWithParam<BarCase> {};

// Each book's share of the bar is its share of the bytes; the last book ends the bar.
TEST_P(BarShares, StartsFollowTheSizes) {
  const BarCase& c = GetParam();
  const BatchBar bar(c.sizes);
  ASSERT_EQ(bar.books(), c.sizes.size());
  for (std::size_t k = 0; k <= c.sizes.size(); ++k) EXPECT_EQ(bar.start(k), c.starts[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BarShares,
    ::testing::Values(
        BarCase{"one book", {5000}, {0, kBatchUnits}},
        BarCase{"a quarter and three", {100, 300}, {0, 250000, kBatchUnits}},
        BarCase{"an empty book counts as one byte", {0, 1}, {0, 500000, kBatchUnits}},
        BarCase{"a tiny book still has a unit", {1, 100'000'000, 1}, {0, 1, 999999, kBatchUnits}}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Through the books and their lines the bar only moves on; a book's last line takes it to its
// share's end, the last book's to the bar's end.
TEST(BatchBar, MovesOnThroughEveryBookToTheEnd) {
  const BatchBar bar({700, 0, 300});
  const std::size_t counts[] = {7, 0, 1000};
  std::size_t last = 0;
  bool first = true;
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < std::max<std::size_t>(counts[k], 1); ++i) {
      const std::size_t u = bar.unit(k, i, counts[k]);
      EXPECT_GE(u, bar.start(k));
      EXPECT_LT(u, bar.start(k + 1));
      if (!first) {
        EXPECT_GE(u, last) << k << " " << i;
      }
      first = false;
      last = u;
    }
    EXPECT_EQ(last, bar.start(k + 1) - 1);
  }
  EXPECT_EQ(window::progress_percent(last, kBatchUnits), 100);
  EXPECT_EQ(bar.start(1), 699300u);              // 700 of 1,001 bytes
  EXPECT_EQ(bar.unit(0, 0, 7), 699300 / 7 - 1);  // a seventh of the first book's units
}

// A book's run as the batch shows it.
TEST(BatchView, KeepsThePanelUpTellsTheBatchAndKeepsMessages) {
  const BatchBar bar({100, 100});
  Recorder window;
  std::string said_first, said_second;
  window::BatchView first(window, bar, 0, said_first);
  window::BatchView second(window, bar, 1, said_second);
  first.show_panel();
  first.line_progress(0, 2, "0:" + G("第一卷"));
  first.bar_full();
  first.hide_panel();
  EXPECT_TRUE(first.open_folder("/x"));
  first.message(G("无法写入文件："));
  second.show_panel();
  second.phase_text(G("正在处理正文..."));
  second.line_progress(1, 2, "1:x");
  second.bar_full();
  second.hide_panel();
  EXPECT_EQ(window.events, (std::vector<std::string>{
                               "show", "line (1/2) 0:" + G("第一卷"), "line (1/2) ",
                               "phase (2/2) " + G("正在处理正文..."), "line (2/2) 1:x", "full"}));
  EXPECT_EQ(window.units, (std::vector<std::size_t>{249999, 499999, kBatchUnits - 1}));
  EXPECT_EQ(said_first, G("无法写入文件："));
  EXPECT_TRUE(said_second.empty());
}

std::vector<BatchBook> books_named(std::initializer_list<std::pair<const char*, bool>> books) {
  std::vector<BatchBook> v;
  for (const auto& [name, one_file] : books) {
    BatchBook b;
    // From UTF-8 on every system: Windows would read a narrow name in its ANSI code page.
    b.source = path_from_utf8(std::string("/书/") + name);
    b.one_file = one_file;
    v.push_back(b);
  }
  return v;
}

TEST(BatchQuestion, NamesTheBooksMark1TakesNoLineOf) {
  EXPECT_FALSE(
      window::batch_question(books_named({{"甲.txt", false}, {"乙.txt", false}}), "第%卷"));
  EXPECT_EQ(window::batch_question(books_named({{"甲.txt", false}, {"乙.txt", true}}), "第%卷"),
            "2 本书中有 1 本（乙.txt）特征标志1“第%卷”找不到任何一行，将各写成一个文件。");
  EXPECT_EQ(window::batch_question(
                books_named({{"a.txt", true}, {"b.txt", true}, {"c.txt", true}, {"d.txt", true}}),
                "第%回"),
            "4 本书中有 4 本（a.txt、b.txt、c.txt 等）特征标志1“第%回”找不到任何一行，"
            "将各写成一个文件。");
}

TEST(BatchSummary, OneLineABookAfterTheCounts) {
  std::vector<BatchBook> books = books_named({{"甲.txt", false},
                                              {"乙.txt", true},
                                              {"丙.txt", true},
                                              {"丁.txt", false},
                                              {"戊.txt", false},
                                              {"己.txt", false}});
  books[0].ran = true;
  books[0].result.pieces_written = 12;
  books[1].ran = true;
  books[1].result.pieces_written = 1;
  books[2].skipped = true;
  books[3].ran = true;
  books[3].result.status = RunStatus::source_missing;
  books[3].said = G("源文件不存在，请先选择源文件!");
  books[4].ran = true;
  books[4].result.status = RunStatus::cancelled;
  EXPECT_EQ(window::batch_summary(books),
            "已分割 2 本书（共 6 本），写入 13 个文件，各在书旁的“分割数据”文件夹里：\n"
            "甲.txt：已写入 12 个文件\n"
            "乙.txt：已写入 1 个文件（全书一个文件）\n"
            "丙.txt：已跳过（特征标志1找不到任何一行）\n"
            "丁.txt：源文件不存在，请先选择源文件!\n"
            "戊.txt：已取消\n"
            "己.txt：未处理");
}

// Books made into e-books: each line names its .epub, the first the form, not a file count.
TEST(BatchSummary, EBooksByName) {
  std::vector<BatchBook> books = books_named({{"甲.txt", false}, {"乙.txt", false}});
  for (BatchBook& b : books) {
    b.ran = true;
    b.result.pieces_written = 7;
    b.result.output_file = epub_path_for(b.source);
  }
  books[1].result.status = RunStatus::write_failed;
  books[1].said = G("无法写入文件：\n乙.epub");
  EXPECT_EQ(window::batch_summary(books),
            "已分割 1 本书（共 2 本），各写成书旁的一本 EPUB 电子书：\n"
            "甲.txt：已写入 甲.epub\n"
            "乙.txt：无法写入文件： 乙.epub");
}

// Whole batches on the worker over real books: one the marks cut, one they do not.
class BatchRun : public ::testing::Test {
 protected:
  test::TempDir dir;
  GuiQueue gui;
  std::vector<std::filesystem::path> books = {dir / "演义.txt", dir / "回目.txt"};
  std::vector<std::string> asked;

  void SetUp() override {
    test::write_bytes(books[0], test::crlf(test::kWorkedBook));
    test::write_bytes(books[1], test::crlf({"第一回 甲", "正文", "第二回 乙", "正文"}));
  }
  window::Batch run(Recorder& view, int answer, window::JobRunner& runner) {
    window::Batch batch;
    RunInputs in;
    in.mark1 = G("第%卷");
    in.mark2 = G("第%章");
    in.mark3 = G("第%节");
    std::atomic<bool> numbering{false};
    bool ended = false;
    EXPECT_TRUE(runner.start(
        [&](window::JobContext& job) {
          window::run_batch(job, batch, books, in, view, numbering, {0ms, 1, 0ms},
                            [&](const std::string& q) {
                              asked.push_back(q);
                              return answer;
                            });
        },
        [&] { ended = true; }));
    EXPECT_TRUE(gui.run_until([&] { return ended; }));
    return batch;
  }
  std::size_t files_of(std::size_t k) {
    const auto out = output_folder_for(books[k]);
    return std::filesystem::exists(out) ? test::read_tree(out).size() : 0;
  }
};

TEST_F(BatchRun, EveryAnswerOfTheQuestion) {
  struct Case {
    window::BatchAnswer answer;
    bool refused;
    std::size_t files0, files1;
  };
  for (const Case c :
       {Case{window::BatchAnswer::cancel, true, 0, 0}, Case{window::BatchAnswer::skip, false, 4, 0},
        Case{window::BatchAnswer::split_anyway, false, 4, 1}}) {
    SCOPED_TRACE(int(c.answer));
    for (const auto& b : books) std::filesystem::remove_all(output_folder_for(b));
    asked.clear();
    Recorder view(&gui);
    window::JobRunner runner(gui);
    const window::Batch batch = run(view, int(c.answer), runner);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("回目.txt"), std::string::npos);
    EXPECT_EQ(batch.refused, c.refused);
    EXPECT_EQ(files_of(0), c.files0);
    EXPECT_EQ(files_of(1), c.files1);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "show"), c.refused ? 0 : 1);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "open"), 0);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "hide"), 0);
    if (!c.refused) {
      ASSERT_FALSE(view.units.empty());
      EXPECT_EQ(view.units.back(), kBatchUnits - 1);
    }
    for (std::size_t k = 1; k < view.units.size(); ++k) EXPECT_GE(view.units[k], view.units[k - 1]);
  }
}

TEST_F(BatchRun, EBooksBesideTheBooks) {
  Recorder view(&gui);
  window::JobRunner runner(gui);
  window::Batch batch;
  RunInputs in;
  in.mark1 = G("第%卷");
  in.format = OutputFormat::epub;
  std::atomic<bool> numbering{false};
  bool ended = false;
  ASSERT_TRUE(runner.start(
      [&](window::JobContext& job) {
        window::run_batch(
            job, batch, books, in, view, numbering, {0ms, 1, 0ms},
            [](const std::string&) { return int(window::BatchAnswer::split_anyway); });
      },
      [&] { ended = true; }));
  ASSERT_TRUE(gui.run_until([&] { return ended; }));
  for (std::size_t k = 0; k < books.size(); ++k) {
    EXPECT_EQ(batch.books[k].result.status, RunStatus::done);
    EXPECT_TRUE(std::filesystem::is_regular_file(epub_path_for(books[k]))) << k;
    EXPECT_FALSE(std::filesystem::exists(output_folder_for(books[k]))) << k;
  }
  EXPECT_NE(window::batch_summary(batch.books).find("回目.txt：已写入 回目.epub"),
            std::string::npos);
}

TEST_F(BatchRun, ACancelStopsTheBookBeingSplitAndTheRest) {
  std::swap(books[0], books[1]);  // the book the marks do not cut first
  Recorder view(&gui);
  window::JobRunner runner(gui);
  view.on_pause = [&] { runner.cancel(); };  // in the first book's pause
  const window::Batch batch = run(view, int(window::BatchAnswer::split_anyway), runner);
  ASSERT_EQ(batch.books.size(), 2u);
  EXPECT_EQ(batch.books[0].result.status, RunStatus::cancelled);
  EXPECT_FALSE(batch.books[1].ran);
  EXPECT_EQ(files_of(0), 0u);
  EXPECT_EQ(files_of(1), 0u);
  const std::string summary = window::batch_summary(batch.books);
  EXPECT_NE(summary.find("回目.txt：已取消"), std::string::npos) << summary;
  EXPECT_NE(summary.find("演义.txt：未处理"), std::string::npos) << summary;
}

// No question where mark 1 takes a line of every book it can read; a book gone meanwhile
// still runs, and what its run says goes to the summary, not to a box.
TEST_F(BatchRun, NoQuestionWhenTheMarksCutEveryBookTheyCanRead) {
  books = {dir / "无.txt", books[0]};
  Recorder view(&gui);
  window::JobRunner runner(gui);
  const window::Batch batch = run(view, int(window::BatchAnswer::cancel), runner);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(batch.books.size(), 2u);
  EXPECT_EQ(batch.books[0].result.status, RunStatus::source_missing);
  EXPECT_EQ(batch.books[0].said, batch.books[0].result.message);
  EXPECT_EQ(batch.books[1].result.status, RunStatus::done);
  EXPECT_EQ(files_of(1), 4u);
  EXPECT_EQ(std::count_if(view.events.begin(), view.events.end(),
                          [](const std::string& e) { return e.rfind("message", 0) == 0; }),
            0);
  EXPECT_NE(window::batch_summary(batch.books).find("无.txt：源文件不存在"), std::string::npos);
}

}  // namespace
}  // namespace filefg
