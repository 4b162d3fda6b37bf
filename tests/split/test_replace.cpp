// The new output tree takes the old one's place only when every piece is written: a run
// that fails or is cancelled leaves the previous output exactly as it was, a run killed
// part-way leaves a hidden folder that the next run of the book removes, and the old tree
// is deleted after the folder has been opened, with events let run meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "encoding/paths.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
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

// An earlier run's output: a few files in folders.
Tree old_tree() {
  Tree t;
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 5; ++c)
      t["v" + std::to_string(v) + "/c" + std::to_string(c) + ".txt"] = "old " + std::to_string(c);
  t["top.txt"] = "top";
  return t;
}

void make_tree(const fs::path& root, const Tree& t) {
  for (const auto& [rel, bytes] : t) {
    fs::create_directories((root / rel).parent_path());
    test::write_bytes(root / rel, bytes);
  }
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A process id that ran and is gone.
long dead_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<long>(child);
}

// The real file system, with the two-names-in-one-step swap unavailable and a rename that
// fails on request, as on file systems that lack the swap.
class NoExchangeFs : public FileSystem {
 public:
  int fail_rename_at = -1;
  int renames = 0;
  std::error_code exchange(const fs::path&, const fs::path&) override {
    return std::make_error_code(std::errc::operation_not_supported);
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    if (renames++ == fail_rename_at) return std::make_error_code(std::errc::permission_denied);
    return FileSystem::rename(from, to);
  }
};

const Tree kWorkedTree = {
    {"演义.txt", crlf({"演义", "作者：某人"})},
    {"第一卷 天下/第一章 开端.txt",
     crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。", "第一节 起因",
           "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
    {"第一卷 天下/第二章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
};

TEST(Replace, TheNewTreeTakesTheOldOnesPlaceWholeWithOrWithoutTheSwap) {
  for (const bool swap : {true, false}) {
    SCOPED_TRACE(swap ? "swap in one step" : "renamed aside first");
    TempDir dir;
    const fs::path source = dir / "演义.txt";
    test::write_bytes(source, crlf(kWorkedBook));
    const fs::path out = dir / "演义分割数据";
    make_tree(out, old_tree());
    NoExchangeFs no_swap;
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source, swap ? nullptr : &no_swap), host);
    ASSERT_EQ(r.status, RunStatus::done) << r.message;
    EXPECT_EQ(test::read_tree(out), kWorkedTree);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}))
        << "no hidden folder left";
  }
}

TEST(Replace, AFailedSwapPutsThePreviousTreeBack) {
  for (const int at : {0, 1}) {
    SCOPED_TRACE(at == 0 ? "old tree cannot be moved aside" : "new tree cannot be moved in");
    TempDir dir;
    const fs::path source = dir / "演义.txt";
    test::write_bytes(source, crlf(kWorkedBook));
    const fs::path out = dir / "演义分割数据";
    make_tree(out, old_tree());
    NoExchangeFs fsys;
    fsys.fail_rename_at = at;
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source, &fsys), host);
    EXPECT_EQ(r.status, RunStatus::write_failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], G("无法写入文件：") + cp936_path(out) + "/\n" +
                                    std::generic_category().message(EACCES));
    EXPECT_EQ(test::read_tree(out), old_tree());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
    EXPECT_TRUE(host.opened.empty());
  }
}

// A file, or a link that leads nowhere, where the output folder should be is not the
// previous output: it is left alone and the run fails with the folder's path.
TEST(Replace, SomethingElseInThePlaceOfTheFolderIsKept) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "dangling link" : "file");
    TempDir dir;
    const fs::path source = dir / "演义.txt";
    test::write_bytes(source, crlf(kWorkedBook));
    const fs::path out = dir / "演义分割数据";
    if (link)
      fs::create_symlink(dir / "nowhere", out);
    else
      test::write_bytes(out, "not a folder");
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::write_failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(G("无法写入文件：") + cp936_path(out) + "/\n", 0), 0u)
        << host.messages[0];
    if (link)
      EXPECT_TRUE(fs::is_symlink(out));
    else
      EXPECT_EQ(test::read_bytes(out), "not a folder");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
  }
}

// A host that asks to stop at a given moment: at a body line, or just before the swap
// (after the wait).
class CancellingHost : public RecordingHost {
 public:
  int cancel_at_ask = -1;  // the ask that answers yes, counted from 0
  int asked = 0;
  bool cancel_requested() override { return asked++ == cancel_at_ask; }
};

TEST(Cancel, ACancelledRunLeavesThePreviousOutputAsItWas) {
  // The worked book has 12 body lines: asks 0..11 come from them, ask 12 before the swap.
  for (const int at : {0, 5, 11, 12}) {
    SCOPED_TRACE(at);
    TempDir dir;
    const fs::path source = dir / "演义.txt";
    test::write_bytes(source, crlf(kWorkedBook));
    const fs::path out = dir / "演义分割数据";
    make_tree(out, old_tree());
    CancellingHost host;
    host.cancel_at_ask = at;
    RunInputs in = run_inputs(source);
    in.reset_mode = ResetMode::create_after_pause;
    const RunResult r = run_split(in, host);
    EXPECT_EQ(r.status, RunStatus::cancelled);
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(host.asked, at + 1) << "asked no more after the yes";
    EXPECT_EQ(host.pauses.size(), at == 12 ? 1u : 0u) << "the wait comes before the swap";
    EXPECT_EQ(test::read_tree(out), old_tree());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
  }
}

TEST(Cancel, AHostThatNeverCancelsIsAskedPerBodyLineAndBeforeTheSwap) {
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  CancellingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(host.asked, 13);
}

// The host sees, during the wait, that the old tree is still in place and the new one is
// not yet.
class WatchingHost : public RecordingHost {
 public:
  fs::path out;
  Tree seen_in_pause;
  int events_at_open = -1;
  void pause(std::chrono::milliseconds ms) override {
    RecordingHost::pause(ms);
    seen_in_pause = test::read_tree(out);
  }
  void open_folder(const fs::path& f) override {
    RecordingHost::open_folder(f);
    events_at_open = events;
  }
};

TEST(Replace, TheWaitComesBeforeTheSwapAndTheOldTreeGoesAfterTheFolderIsOpened) {
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const fs::path out = dir / "演义分割数据";
  // A large old tree of an older run's pieces: its deletion lets events run again and again.
  Tree big;
  for (int i = 0; i < 2000; ++i)
    big["d" + std::to_string(i / 100) + "/" + std::to_string(i) + ".txt"] = "x";
  make_tree(out, big);
  WatchingHost host;
  host.out = out;
  RunInputs in = run_inputs(source);
  in.reset_mode = ResetMode::create_after_pause;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done);
  ASSERT_EQ(host.pauses.size(), 1u);
  EXPECT_EQ(host.pauses[0], std::chrono::milliseconds(1000));
  EXPECT_EQ(host.seen_in_pause, big);
  EXPECT_EQ(test::read_tree(out), kWorkedTree);
  ASSERT_GE(host.events_at_open, 0);
  EXPECT_GE(host.events - host.events_at_open, 2000 / 64) << "events run while the old tree goes";
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
}

// A process that holds the lock at `path` (flock) until it is told to go; the way a live
// run, in this or another process or container, holds its hidden folder.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
      char c = held ? '1' : '0';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(go_[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    held_ = ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() {
    (void)!::write(go_[1], "x", 1);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    ::close(go_[0]);
    ::close(go_[1]);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  bool held_ = false;
};

// What runs killed part-way leave: their hidden folders, each beside its lock, which no
// process holds any more (or, from versions that made no lock, named after a process id),
// and at worst (killed between the two renames) the previous tree put aside with no output
// folder. A live run's hidden folder, its lock held by another process, is left alone
// whatever its name says; so is anything whose name only looks alike.
TEST(Leftovers, TheNextRunRemovesWhatAKilledRunLeft) {
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const fs::path out = dir / "演义分割数据";
  make_tree(out, old_tree());
  const std::string pre = ".演义分割数据.";
  const std::string dead = "123-17f0c0ffee-0123456789abcdef";
  make_tree(dir / (pre + "partial-" + dead), {{"half.txt", "half"}});
  test::write_bytes(dir / (pre + "lock-" + dead), "");
  make_tree(dir / (pre + "partial-" + std::to_string(dead_pid())), {{"old.txt", "old"}});
  const std::string live = "456-17f0c0ffee-fedcba9876543210";
  make_tree(dir / (pre + "partial-" + live), {{"busy.txt", "busy"}});
  make_tree(dir / (pre + "old-" + live), {{"busy.txt", "busy"}});
  LockHolder holder(dir / (pre + "lock-" + live));
  ASSERT_TRUE(holder.held());
  make_tree(dir / ".演义分割数据.partial-x1", {{"keep.txt", "keep"}});
  make_tree(dir / ".其他分割数据.partial-1", {{"keep.txt", "keep"}});
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(out), kWorkedTree);
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".其他分割数据.partial-1", pre + "lock-" + live,
                                      pre + "old-" + live, pre + "partial-" + live,
                                      ".演义分割数据.partial-x1", "演义.txt", "演义分割数据"}));
}

TEST(Leftovers, APreviousTreeRenamedAsideComesBackWhenTheRunFails) {
  TempDir dir;
  const fs::path source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const long dead = dead_pid();
  make_tree(dir / (".演义分割数据.old-" + std::to_string(dead)), old_tree());
  make_tree(dir / (".演义分割数据.partial-" + std::to_string(dead)), {{"new.txt", "new"}});
  RecordingHost host;
  RunInputs in = run_inputs(source);
  in.mark2 = G("第%卷");  // harmless; the run is made to fail by its first write below
  struct FailingWrites : FileSystem {
    std::error_code write_file(const fs::path&, std::string_view) override {
      return std::make_error_code(std::errc::io_error);
    }
  } fsys;
  in.fs = &fsys;
  const RunResult r = run_split(in, host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  EXPECT_EQ(test::read_tree(dir / "演义分割数据"), old_tree());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"演义.txt", "演义分割数据"}));
}

}  // namespace
}  // namespace filefg
