// The output tree against attackers and odd machines: a book that lies inside its own
// output is refused before anything is touched; a read-only previous tree goes, or the run
// says where it is left; two runs of one book at once give one whole tree, never a mix;
// someone who swaps the run's hidden folder for a link gets nothing written through it;
// SIGINT, SIGTERM and SIGHUP cancel a run as its cancel button does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.hpp"
#include "encoding/paths.hpp"
#include "faulty_fs.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::crlf;
using test::G;
using test::kWorkedBook;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;
using Tree = std::map<std::string, std::string>;

const Tree kWorkedTree = {
    {"演义.txt", crlf({"演义", "作者：某人"})},
    {"第一卷 天下/第一章 开端.txt",
     crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。", "第一节 起因",
           "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
    {"第一卷 天下/第二章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
};

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Many small chapters: a run spends its time writing files, so it can be caught at it.
std::string many_chapters(int volumes, int chapters) {
  std::string book = G("书") + "\r\n////\r\n";
  const std::string text = G("天下大势，分久必合，合久必分。") + "\r\n";
  for (int v = 1; v <= volumes; ++v) {
    book += G("第" + std::to_string(v) + "卷") + "\r\n";
    for (int c = 1; c <= chapters; ++c)
      book += G("第" + std::to_string(c) + "章") + "\r\n" + text + text;
  }
  return book;
}

// ---- A book inside its own output ------------------------------------------------------

// The book, through a link, is a file of the output folder (or of a hidden folder beside
// it, which the next run would remove): the run refuses it before anything is touched, so
// the only copy of the book is never deleted with the old tree.
TEST(BookInsideItsOutput, IsRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* what;
    const char* inside;  // the folder beside the book the link leads into
  };
  const Case cases[] = {
      {"a file of the output folder", "演义分割数据"},
      {"a file of a chapter folder of it", "演义分割数据/第一卷 天下"},
      {"a file of a hidden folder a killed run left", ".演义分割数据.partial-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir / c.inside);
    const fs::path real = dir / c.inside / "book.txt";
    test::write_bytes(real, crlf(kWorkedBook));
    const fs::path source = dir / "演义.txt";
    fs::create_symlink(real, source);
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::source_inside_output);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], G("源文件位于输出文件夹中：") + cp936_path(source));
    EXPECT_EQ(test::read_bytes(real), crlf(kWorkedBook)) << "the book is where it was";
    EXPECT_EQ(host.shown, 0) << "nothing began";
  }
}

// A book in a folder reached through a link, beside its output, is an ordinary book.
TEST(BookInsideItsOutput, ABookReachedThroughALinkedFolderIsSplit) {
  TempDir dir;
  fs::create_directories(dir / "real");
  test::write_bytes(dir / "real" / "演义.txt", crlf(kWorkedBook));
  fs::create_directory_symlink(dir / "real", dir / "via");
  RecordingHost host;
  const RunResult r = run_split(run_inputs(dir / "via" / "演义.txt"), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(dir / "real" / "演义分割数据"), kWorkedTree);
}

// ---- A previous tree that will not go --------------------------------------------------

void make_read_only(const fs::path& root) {
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    ::chmod(it->path().c_str(), it->is_directory() ? 0555 : 0444);
  ::chmod(root.c_str(), 0555);
}

// Folders and files without the owner's write permission: made writable as they go, so the
// old tree never stays behind as a hidden folder.
TEST(OldTree, AReadOnlyPreviousTreeIsRemoved) {
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const fs::path out = dir / "演义分割数据";
  fs::create_directories(out / "旧卷" / "深");
  test::write_bytes(out / "旧卷" / "深" / "旧.txt", "old");
  test::write_bytes(out / "顶.txt", "old");
  make_read_only(out);
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(test::read_tree(out), kWorkedTree);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
  EXPECT_TRUE(r.old_tree_left.empty());
}

// Where the system refuses to remove the old tree, the new one stays in place and the run
// says where the old one lies and why.
TEST(OldTree, APreviousTreeThatCannotBeRemovedIsToldWithWhereItLies) {
  struct KeepsOldTrees : test::FaultyFs {
    std::error_code remove_tree(const fs::path& p, const std::function<void()>& tick) override {
      if (p.filename().string().find(".old-") != std::string::npos)
        return std::make_error_code(std::errc::permission_denied);
      return FaultyFs::remove_tree(p, tick);
    }
  } fsys;
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const fs::path out = dir / "演义分割数据";
  fs::create_directories(out);
  test::write_bytes(out / "旧.txt", "old");
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, &fsys), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(out), kWorkedTree);
  ASSERT_FALSE(r.old_tree_left.empty());
  EXPECT_EQ(test::read_bytes(r.old_tree_left / "旧.txt"), "old");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], G("原来的输出无法删除，仍在：") + cp936_path(r.old_tree_left) + "\n" +
                                  error_text(std::make_error_code(std::errc::permission_denied)));
  // The next run takes what was left: nothing stays behind for ever.
  RecordingHost next;
  ASSERT_EQ(run_split(run_inputs(source), next).status, RunStatus::done);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
}

// ---- Two runs of one book at once ------------------------------------------------------

// Each run writes into a hidden folder of its own and puts it in place whole: whichever
// comes last, the output is one whole tree, and nothing is left beside it.
TEST(Concurrent, TwoRunsOfOneBookGiveOneWholeTree) {
  TempDir dir;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, many_chapters(4, 60));
  {
    RecordingHost host;
    ASSERT_EQ(run_split(run_inputs(source), host).status, RunStatus::done);
  }
  const Tree want = test::read_tree(dir / "b分割数据");
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    RunResult results[2];
    std::thread a([&] {
      RecordingHost host;
      results[0] = run_split(run_inputs(source), host);
    });
    std::thread b([&] {
      RecordingHost host;
      results[1] = run_split(run_inputs(source), host);
    });
    a.join();
    b.join();
    int done = 0;
    for (const RunResult& r : results) {
      if (r.status == RunStatus::done) {
        ++done;
      } else {
        EXPECT_EQ(r.status, RunStatus::write_failed);  // the other one's swap was in the way
        EXPECT_FALSE(r.message.empty());
      }
    }
    EXPECT_GE(done, 1);
    EXPECT_EQ(test::read_tree(dir / "b分割数据"), want);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.txt", "b分割数据"}));
  }
}

// ---- Someone who swaps the hidden folder for a link ------------------------------------

// While a run writes, another thread keeps replacing every hidden folder of the book by a
// link to a folder of its own: nothing reaches the link's target, and the run either puts
// its own tree in place or fails with a message, the previous output as it was.
TEST(Attacker, AHiddenFolderSwappedForALinkGetsNothingWrittenThroughIt) {
  TempDir dir;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, many_chapters(20, 100));
  const fs::path target = dir / "target";
  fs::create_directories(target);
  const fs::path out = dir / "b分割数据";
  fs::create_directories(out);
  test::write_bytes(out / "old.txt", "old");
  std::atomic<bool> stop{false};
  std::atomic<int> swapped{0};
  std::thread attacker([&] {
    const std::string prefix = ".b分割数据.partial-";
    int n = 0;
    while (!stop) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir.path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || e.is_symlink()) continue;
        std::error_code ignored;
        fs::rename(e.path(), dir / ("moved-" + std::to_string(n++)), ignored);
        if (!ignored) {
          fs::create_directory_symlink(target, e.path(), ignored);
          ++swapped;
        }
      }
    }
  });
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  stop = true;
  attacker.join();
  EXPECT_TRUE(fs::is_empty(target)) << "written through the link";
  if (swapped > 0) {
    EXPECT_NE(r.status, RunStatus::done);
    EXPECT_EQ(test::read_bytes(out / "old.txt"), "old") << "the previous output is as it was";
    EXPECT_FALSE(fs::is_symlink(out));
  }
}

// ---- Stopping signals ------------------------------------------------------------------

// At least n files below p.
bool holds_files(const fs::path& p, int n) {
  std::error_code ec;
  int found = 0;
  for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && ++found >= n) return true;
  return false;
}

// The signal reaches the command once it has begun writing: the run stops as the cancel
// button stops it, the previous output stays, the hidden folder goes, and the exit status
// is 128 and the signal's number.
TEST(Signals, StopTheRunAndLeaveThePreviousOutput) {
  TempDir dir, logs;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, many_chapters(100, 150));
  const fs::path out = dir / "b分割数据";
  ASSERT_EQ(test::run_filefg(logs.path(), {"-q", "--mark2", "", source.string()}).code, 0);
  const Tree before = test::read_tree(out);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(FILEFG_CLI_PATH, FILEFG_CLI_PATH, "-q", source.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string hidden = ".b分割数据.partial-" + std::to_string(pid) + "-";
    bool caught = false;
    for (int i = 0; i < 20000 && !caught; ++i) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir.path(), ec))
        if (e.path().filename().string().compare(0, hidden.size(), hidden) == 0 &&
            holds_files(e.path(), 20))
          caught = true;
      if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(caught) << "the run was not seen writing";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_EQ(test::read_tree(out), before);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.txt", "b分割数据"}));
  }
}

}  // namespace
}  // namespace filefg
