// A whole run with OutputFormat::epub: the .epub beside the book and nothing else, its text
// the book's, its contents the tree the folder run writes for the same inputs (by marks or
// by a heading plan with its table of contents); a failed, cancelled or refused run leaves
// the previous .epub byte for byte and no hidden name; a book read twice (its head misled
// the survey) is in the book once; and the filefg command killed or stopped part-way leaves
// the previous .epub, its hidden file being removed by the next run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.hpp"
#include "epub_check.hpp"
#include "faulty_fs.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> engine(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& l : utf8) out.push_back(G(l));
  return out;
}

RunInputs epub_inputs(const fs::path& source, FileSystem* fs = nullptr) {
  RunInputs in = run_inputs(source, fs, G("第%节//"));
  in.format = OutputFormat::epub;
  return in;
}

struct BookCase {
  const char* label;
  std::vector<std::string> lines;  // UTF-8
  PlanRows plan;                   // empty: the marks
  std::string title;
};

const BookCase kBooks[] = {
    {"by_marks", test::kWorkedBook, {}, "演义"},
    // The table of contents of a plan is an entry of its own, the first, and changes no
    // volume: its "卷一 春" line is no entry.
    {"by_plan_with_contents",
     {"书名", "目录", "卷一 春", "卷二 秋", "卷一 春", "甲章", "a", "b", "乙章", "c", "d",
      "卷二 秋", "丙章", "e", "f"},
     {{1, kContentsRow}, {4, 1}, {5, 2}, {8, 2}, {11, 1}, {12, 2}},
     "b"},
};

class EpubRun : public ::testing::TestWithParam<BookCase> {};

TEST_P(EpubRun, WritesTheBookBesideItsSourceAsTheFolderRunCutsIt) {
  const BookCase& c = GetParam();
  TempDir dir;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, test::crlf(c.lines));
  RunInputs in = epub_inputs(source);
  if (!c.plan.empty()) in.plan = std::make_shared<const PlanRows>(c.plan);
  RecordingHost host;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(r.output_file, dir / "b.epub");
  EXPECT_TRUE(r.output_folder.empty());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.epub", "b.txt"}));
  EXPECT_EQ(host.opened, std::vector<fs::path>{fs::path(dir.path().native() + "/")});

  // The folder run of the same inputs, for its tree and its counts.
  RunInputs folder = in;
  folder.format = OutputFormat::folder;
  RecordingHost folder_host;
  const RunResult t = run_split(folder, folder_host);
  ASSERT_EQ(t.status, RunStatus::done) << t.message;
  EXPECT_EQ(r.pieces_written, t.pieces_written);
  EXPECT_EQ(r.headings, t.headings);
  const test::ToolRun check =
      test::check_epub(r.output_file, engine(c.lines),
                       "--tree " + test::quoted(t.output_folder) + " --title " +
                           test::quoted(c.title) + " --entries " + test::quoted(dir / "entries"));
  EXPECT_EQ(check.code, 0) << check.output;
  if (!c.plan.empty()) {
    const std::string entries = test::read_bytes(dir / "entries");
    EXPECT_EQ(entries.substr(0, entries.find('\n')), "0\t目录\tp1.xhtml");
  }
}

INSTANTIATE_TEST_SUITE_P(Books, EpubRun, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.label); });

// A host that asks to stop at a given moment: at a body line, or just before the book is
// put in place (after the wait).
class CancellingHost : public RecordingHost {
 public:
  int cancel_at_ask = -1;  // the ask that answers yes, counted from 0
  int asked = 0;
  bool cancel_requested() override { return asked++ == cancel_at_ask; }
};

struct FailCase {
  const char* label;
  int cancel_at_ask;  // -1: no cancel
  int fail_write_at;  // -1: no failing write
  RunStatus status;
};

class EpubRunFails : public ::testing::TestWithParam<FailCase> {};

// The worked book has 12 body lines: asks 0..11 come from them, ask 12 before the book is
// put in place. Its EPUB is small: its one write is at the end.
TEST_P(EpubRunFails, LeavesThePreviousBookAndNoHiddenName) {
  const FailCase& c = GetParam();
  TempDir dir;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, test::crlf(test::kWorkedBook));
  test::write_bytes(dir / "b.epub", "the previous book");
  test::FaultyFs faulty;
  faulty.fail_write_at = c.fail_write_at;
  CancellingHost host;
  host.cancel_at_ask = c.cancel_at_ask;
  RunInputs in = epub_inputs(source, &faulty);
  in.reset_mode = ResetMode::create_after_pause;
  const RunResult r = run_split(in, host);
  EXPECT_EQ(r.status, c.status);
  if (c.status == RunStatus::cancelled) {
    EXPECT_TRUE(host.messages.empty());
  } else {
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("b.epub"), std::string::npos) << host.messages[0];
  }
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(test::read_bytes(dir / "b.epub"), "the previous book");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.epub", "b.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EpubRunFails,
    ::testing::Values(FailCase{"cancelled_at_the_first_line", 0, -1, RunStatus::cancelled},
                      FailCase{"cancelled_midway", 5, -1, RunStatus::cancelled},
                      FailCase{"cancelled_before_it_is_put_in_place", 12, -1, RunStatus::cancelled},
                      FailCase{"a_full_disk", -1, 0, RunStatus::write_failed}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder of the .epub's name: the run is refused before the book is read, and the folder
// is as it was.
TEST(EpubRun, AFolderInTheWayIsRefusedFirst) {
  TempDir dir;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, test::crlf(test::kWorkedBook));
  fs::create_directories(dir / "b.epub");
  test::write_bytes(dir / "b.epub" / "mine", "kept");
  RecordingHost host;
  const RunResult r = run_split(epub_inputs(source), host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind(G("无法写入文件："), 0), 0u);
  EXPECT_EQ(host.lines_seen, 0);
  EXPECT_EQ(test::read_bytes(dir / "b.epub" / "mine"), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.epub", "b.txt"}));
}

// The EPUB's name: the book's less ".txt" in any case, and ".epub".
TEST(EpubRun, TheBookIsNamedAfterItsSource) {
  EXPECT_EQ(epub_path_for("/d/演义.txt"), fs::path("/d/演义.epub"));
  EXPECT_EQ(epub_path_for("/d/演义.TXT"), fs::path("/d/演义.epub"));
  EXPECT_EQ(epub_path_for("/d/notes"), fs::path("/d/notes.epub"));
  EXPECT_EQ(epub_path_for("b.txt.txt"), fs::path("b.txt.epub"));
}

// Lines of text that deflates little, `bytes` of them or a little more, in UTF-8.
std::vector<std::string> prose(std::size_t bytes) {
  const std::vector<std::string> chars = {"河", "山", "春", "夏", "云", "水", "风", "月",
                                          "花", "草", "木", "石", "天", "地", "人", "心"};
  std::vector<std::string> out;
  unsigned seed = 7;
  for (std::size_t n = 0; n < bytes;) {
    std::string l = "　　";
    for (int k = 0; k < 60; ++k) l += chars[(seed = seed * 1103515245u + 12345u) >> 28];
    n += l.size();
    out.push_back(std::move(l));
  }
  return out;
}

// A start mark beyond the head the first pass surveys: the book is read again whole, and
// the file, which holds megabytes of the first reading by then, begins again: the preamble
// is in the book once.
TEST(EpubRun, ABookReadTwiceIsInTheBookOnce) {
  std::vector<std::string> lines = {"书名"};
  for (std::string& l : prose(6u << 20)) lines.push_back(std::move(l));
  for (const char* l : {"////", "第一卷 甲", "第一章 子", "一行", "二行"}) lines.push_back(l);
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, test::crlf(lines));
  RecordingHost host;
  const RunResult r = run_split(epub_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(r.pieces_written, 2u);
  const test::ToolRun check = test::check_epub(r.output_file, engine(lines));
  EXPECT_EQ(check.code, 0) << check.output.substr(0, 2000);
}

// ---- The filefg command, stopped part-way ----------------------------------------------

// A book whose EPUB is many megabytes, so that the command can be caught while it writes.
std::string large_book() {
  const std::vector<std::string> text = prose(24u << 20);
  std::string book = G("书") + "\r\n////\r\n";
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (k % 40 == 0) book += G("第" + std::to_string(k / 40 + 1) + "章") + "\r\n";
    book += G(text[k]) + "\r\n";
  }
  return book;
}

// The hidden file of the run of process pid once it holds at least `bytes`; empty if never.
fs::path caught_writing(const fs::path& dir, pid_t pid, std::uintmax_t bytes) {
  const std::string hidden = ".b.epub.partial-" + std::to_string(pid) + "-";
  for (int i = 0; i < 20000; ++i) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().filename().string().compare(0, hidden.size(), hidden) == 0 &&
          e.file_size(ec) >= bytes && !ec)
        return e.path();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return {};
}

// Killed (SIGKILL): the previous .epub is intact, the hidden file and its lock are all
// the run leaves, and the next run removes them and puts its own book in place. Stopped
// (SIGINT, SIGTERM): the run ends as cancelled, exit status 128 and the signal, the
// previous .epub as it was and nothing beside it.
TEST(EpubCommand, StoppedOrKilledPartWayLeavesThePreviousBook) {
  TempDir dir, logs;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, large_book());
  ASSERT_EQ(test::run_filefg(logs.path(), {"-q", "--format", "epub", "--mark2", "", "--mark1",
                                           "第%章", source.string()})
                .code,
            0);
  std::string before = test::read_bytes(dir / "b.epub");
  ASSERT_GT(before.size(), 4u << 20);
  for (const int sig : {SIGKILL, SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(FILEFG_CLI_PATH, FILEFG_CLI_PATH, "-q", "--format", "epub", "--no-number",
            source.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const fs::path partial = caught_writing(dir.path(), pid, 2u << 20);
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(partial.empty()) << "the run was not seen writing";
    EXPECT_TRUE(test::read_bytes(dir / "b.epub") == before) << "the previous book changed";
    if (sig == SIGKILL) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(names_in(dir.path()).size(), 4u);  // b.epub, b.txt, the hidden file, its lock
      EXPECT_TRUE(fs::exists(partial));
      const test::Cli next = test::run_filefg(logs.path(), {"--format", "epub", source.string()});
      EXPECT_EQ(next.code, 0) << next.err;
      const std::string after = test::read_bytes(dir / "b.epub");
      EXPECT_TRUE(after != before) << "the next run's book is not in place";
      const test::ToolRun check = test::run_tool("unzip -tq " + test::quoted(dir / "b.epub"));
      EXPECT_EQ(check.code, 0) << check.output;
      before = after;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
      EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.epub", "b.txt"}));
  }
}

}  // namespace
}  // namespace filefg
