// A run's hidden file (FileSystem::hold_new_file): made beside its target under the hidden
// name and lock of a held folder, written through its handle, emptied for a stream begun
// again, and either renamed into the target's place whole (a file or a link there replaced,
// a folder there refused) or, dropped, gone with its lock; what a killed process left is a
// leftover the next run claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "hosts.hpp"
#include "platform/fs.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

const fs::path kPrefix = ".b.epub.";

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::unique_ptr<FileHold> hold_in(const fs::path& dir) {
  std::error_code ec;
  std::unique_ptr<FileHold> h = native_fs().hold_new_file(dir, kPrefix, ec);
  EXPECT_TRUE(h) << ec.message();
  EXPECT_FALSE(ec);
  return h;
}

// While held: the hidden file and its lock, both under the prefix, the same suffix.
TEST(FileHold, IsAHiddenFileWithALockOfItsRun) {
  TempDir dir;
  const std::unique_ptr<FileHold> h = hold_in(dir.path());
  ASSERT_TRUE(h);
  const std::string name = h->path().filename().string();
  const std::string partial = kPrefix.string() + "partial-";
  ASSERT_EQ(name.compare(0, partial.size(), partial), 0) << name;
  const std::string suffix = name.substr(partial.size());
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{kPrefix.string() + "lock-" + suffix,
                                      kPrefix.string() + "partial-" + suffix}));
  EXPECT_EQ(native_fs().kind(h->path()), FileKind::regular);
  // A live hold is no leftover.
  EXPECT_TRUE(native_fs().claim_leftovers(dir.path(), kPrefix).empty());
}

// What is at the target before, and what the commit does to it.
struct CommitCase {
  const char* label;
  enum { nothing, file, folder } before;
  bool truncated;  // the bytes began again once
  std::error_code error;
};

class Commit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(Commit, PutsTheWholeFileInPlaceOrLeavesTheTargetAsItWas) {
  const CommitCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir / "b.epub";
  if (c.before == CommitCase::file) write_bytes(target, "previous");
  if (c.before == CommitCase::folder) {
    fs::create_directories(target);
    write_bytes(target / "inside", "kept");
  }
  {
    const std::unique_ptr<FileHold> h = hold_in(dir.path());
    ASSERT_TRUE(h);
    if (c.truncated) {
      ASSERT_FALSE(h->write("a first try that is dropped"));
      ASSERT_FALSE(h->truncate());
    }
    ASSERT_FALSE(h->write("new "));
    ASSERT_FALSE(h->write(std::string(100000, 'x')));
    EXPECT_EQ(h->commit(target), c.error);
    // Once committed (or failed), nothing more goes in.
    EXPECT_TRUE(h->write("late"));
  }
  if (!c.error) {
    EXPECT_EQ(read_bytes(target), "new " + std::string(100000, 'x'));
  } else if (c.before == CommitCase::folder) {
    EXPECT_EQ(read_bytes(target / "inside"), "kept");
  }
  // The hidden file and its lock are gone either way.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"b.epub"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Commit,
    ::testing::Values(CommitCase{"new", CommitCase::nothing, false, {}},
                      CommitCase{"replaces_a_file", CommitCase::file, false, {}},
                      CommitCase{"after_a_truncate", CommitCase::file, true, {}},
                      CommitCase{"refuses_a_folder", CommitCase::folder, false,
                                 std::make_error_code(std::errc::is_a_directory)}),
    [](const auto& info) { return std::string(info.param.label); });

// Dropped before the commit (a failed or cancelled run): the target is as it was and
// nothing of the hold is left.
TEST(FileHold, DroppedUncommittedLeavesNothing) {
  TempDir dir;
  write_bytes(dir / "b.epub", "previous");
  {
    const std::unique_ptr<FileHold> h = hold_in(dir.path());
    ASSERT_TRUE(h);
    ASSERT_FALSE(h->write("half a book"));
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"b.epub"});
  EXPECT_EQ(read_bytes(dir / "b.epub"), "previous");
}

TEST(FileHold, AMissingFolderIsAnError) {
  TempDir dir;
  std::error_code ec;
  EXPECT_FALSE(native_fs().hold_new_file(dir / "missing", kPrefix, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

#ifndef _WIN32
// A link at the target is replaced by the file; what it led to is not touched.
TEST(FileHold, ALinkAtTheTargetIsReplacedNotFollowed) {
  TempDir dir;
  write_bytes(dir / "elsewhere", "someone's");
  fs::create_symlink(dir / "elsewhere", dir / "b.epub");
  const std::unique_ptr<FileHold> h = hold_in(dir.path());
  ASSERT_TRUE(h);
  ASSERT_FALSE(h->write("book"));
  ASSERT_FALSE(h->commit(dir / "b.epub"));
  EXPECT_FALSE(fs::is_symlink(dir / "b.epub"));
  EXPECT_EQ(read_bytes(dir / "b.epub"), "book");
  EXPECT_EQ(read_bytes(dir / "elsewhere"), "someone's");
}

// A process that dies holding the file leaves it; the next run claims it (its lock died
// with the process) and removes it.
TEST(FileHold, WhatAKilledProcessLeftIsALeftover) {
  TempDir dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::error_code ec;
    std::unique_ptr<FileHold> h = native_fs().hold_new_file(dir.path(), kPrefix, ec);
    if (!h || h->write("half")) _exit(1);
    (void)h.release();  // no destructor runs: as if killed
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(names_in(dir.path()).size(), 2u);  // the file and its lock
  std::vector<Leftover> left = native_fs().claim_leftovers(dir.path(), kPrefix);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].aside);
  EXPECT_EQ(native_fs().kind(left[0].path), FileKind::regular);
  EXPECT_FALSE(native_fs().remove_tree(left[0].path));
  left.clear();  // the claim goes, and the lock with it
  EXPECT_TRUE(names_in(dir.path()).empty());
}
#endif

}  // namespace
}  // namespace filefg
