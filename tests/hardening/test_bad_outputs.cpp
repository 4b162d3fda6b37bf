// Output that cannot be made: a file where the output folder should be, folders that
// cannot be created, writes that fail (injected, a real full disk), names longer than
// the file system allows, and symbolic links at or inside the output folder. The user is
// always told which piece failed and why, the previous output stays as it was, nothing
// half-written is left, and nothing outside the output folder is touched.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "encoding/paths.hpp"
#include "faults.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::crlf;
using test::FaultyFs;
using test::G;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;

using test::Cli;

Cli run_cli(const fs::path& logs, const fs::path& source) {
  return test::run_filefg(logs, {"--no-number", "--", source.string()});
}

// Four pieces: the preamble, a volume, a chapter in its folder, a second volume.
const std::vector<std::string> kBook = {"书", "////", "第一卷 甲", "a", "b", "第一章 子",
                                        "c",  "d",    "第二卷 乙", "e", "f"};
// The same without the start mark: the first piece is a body piece.
const std::vector<std::string> kBodyOnly = {"第一卷 甲", "a", "b", "第一章 子", "c", "d"};

// The message of a failed write: the target path in code page 936 and the reason.
std::string target(const fs::path& out, const std::string& utf8_relative, int err) {
  return G("无法写入文件：") + cp936_path(out) + "/" + G(utf8_relative) + "\n" +
         std::generic_category().message(err);
}

// An earlier run's output in `out`, which a failed run must leave as it is.
void make_old_output(const fs::path& out) {
  fs::create_directories(out / "old");
  test::write_bytes(out / "old" / "x.txt", "old");
}

std::vector<std::string> tree_names(const fs::path& out) {
  std::vector<std::string> left;
  for (const auto& [name, bytes] : test::read_tree(out)) left.push_back(name);
  return left;
}

// ---- Injected failures -----------------------------------------------------------------

struct WriteFailure {
  int at;                              // the write that fails
  const char* failed;                  // its target below the output folder
  std::vector<std::string> survivors;  // files left, below the output folder
};

// Cases print by their failing piece: gtest would otherwise dump their bytes, padding
// included.
void PrintTo(const WriteFailure& c, std::ostream* os) {
  *os << "write " << c.at << ": " << c.failed;
}

class InjectedWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(InjectedWriteFailure, ShowsThePathAndTheReasonAndKeepsThePreviousOutput) {
  const WriteFailure& c = GetParam();
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, crlf(kBook));
  const fs::path out = output_folder_for(source);
  make_old_output(out);
  FaultyFs fs;
  fs.fail_write_at = c.at;
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, &fs), host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], target(dir / "s分割数据", c.failed, ENOSPC));
  EXPECT_EQ(r.pieces_written, c.survivors.size());
  EXPECT_TRUE(host.opened.empty()) << "a failed run opens no folder";
  EXPECT_EQ(host.hidden, 0) << "the progress stays shown";
  EXPECT_EQ(tree_names(out), std::vector<std::string>{"old/x.txt"});
  EXPECT_EQ(fs.writes, c.at + 1) << "nothing is written after the failure";
  EXPECT_TRUE(test::strays(dir.path(), out, {source}).empty()) << "the hidden folder is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, InjectedWriteFailure,
    ::testing::Values(
        WriteFailure{0, "书.txt", {}}, WriteFailure{1, "第一卷 甲.txt", {"书.txt"}},
        WriteFailure{2, "第一卷 甲/第一章 子.txt", {"书.txt", "第一卷 甲.txt"}},
        WriteFailure{3, "第二卷 乙.txt", {"书.txt", "第一卷 甲.txt", "第一卷 甲/第一章 子.txt"}}));

TEST(InjectedFailure, OutputFolderThatCannotBeCreatedFailsWithItsPath) {
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, crlf(kBodyOnly));
  FaultyFs fs;
  fs.refuse_dir = [](const fs::path&) { return true; };
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, &fs), host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], G("无法写入文件：") + cp936_path(dir / "s分割数据/") + "\n" +
                                  std::generic_category().message(EACCES));
  EXPECT_EQ(r.pieces_written, 0u);
  EXPECT_EQ(fs.writes, 0);
  EXPECT_FALSE(fs::exists(dir / "s分割数据"));
  EXPECT_TRUE(test::strays(dir.path(), dir / "none", {source}).empty());
}

TEST(InjectedFailure, VolumeFolderThatCannotBeCreatedFailsItsFirstPiece) {
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, crlf(kBook));
  FaultyFs fs;
  const fs::path out = output_folder_for(source);
  fs.refuse_dir = [&](const fs::path& p) {
    const fs::path rel = test::detail::in_work_folder(p, out);
    return !rel.empty() && std::next(rel.begin()) != rel.end();
  };  // every folder below the one written into
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, &fs), host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], target(dir / "s分割数据", "第一卷 甲/第一章 子.txt", ENOENT));
  EXPECT_EQ(r.pieces_written, 2u);
  EXPECT_TRUE(test::strays(dir.path(), dir / "none", {source}).empty());
}

// ---- A file where the output folder should be ------------------------------------------

TEST(OccupiedOutput, FileInPlaceOfTheFolderIsKeptAndTheRunFails) {
  for (const bool preamble : {true, false}) {
    SCOPED_TRACE(preamble ? "with a preamble" : "body only");
    TempDir dir, logs;
    const fs::path source = dir / "s.txt";
    test::write_bytes(source, crlf(preamble ? kBook : kBodyOnly));
    const fs::path out = dir / "s分割数据";
    test::write_bytes(out, "not a folder");

    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::write_failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(G("无法写入文件：") + cp936_path(out) + "/\n", 0), 0u);
    EXPECT_EQ(test::read_bytes(out), "not a folder");
    EXPECT_TRUE(test::strays(dir.path(), dir / "none", {source, out}).empty());

    const Cli o = run_cli(logs.path(), source);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("filefg: 无法写入文件：" + out.string() + "/: ", 0), 0u) << o.err;
    EXPECT_EQ(test::read_bytes(out), "not a folder");
    EXPECT_TRUE(test::strays(dir.path(), dir / "none", {source, out}).empty());
  }
}

// ---- Names longer than the file system takes -------------------------------------------

TEST(LongNames, PieceOrFolderNameTooLongIsShortenedAndTheRunGoesOn) {
  const std::string long_name(300, 'n');
  // 255 bytes: "第二卷 " is 10 bytes of UTF-8, then the n's, then ".txt" for a file.
  const std::string file = "第二卷 " + std::string(255 - 10 - 4, 'n') + ".txt";
  const std::string folder = "第二卷 " + std::string(255 - 10, 'n');
  struct Case {
    const char* what;
    std::vector<std::string> book;
    std::vector<std::string> tree;
  } cases[] = {
      {"piece name",
       {"书", "////", "第一卷 甲", "a", "b", "第二卷 " + long_name, "c", "d", "第三卷 丙", "e",
        "f"},
       {"书.txt", "第一卷 甲.txt", "第三卷 丙.txt", file}},
      {"folder name",
       {"书", "////", "第一卷 甲", "a", "b", "第二卷 " + long_name, "第一章 子", "c", "d"},
       {"书.txt", "第一卷 甲.txt", folder + "/第一章 子.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, logs;
    const fs::path source = dir / "s.txt";
    test::write_bytes(source, crlf(c.book));
    const fs::path out = output_folder_for(source);
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::done) << r.message;
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(tree_names(out), c.tree);

    const Cli o = run_cli(logs.path(), source);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(tree_names(out), c.tree);
  }
}

// ---- A real full disk ------------------------------------------------------------------

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = dir_ / "disk";
    fs::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (errno " << errno << ")";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount(disk_.c_str());
  }
  TempDir dir_;
  fs::path disk_;
  bool mounted_ = false;
};

// Chapters of about 120 KB: the book takes 600 KB of the 1 MiB disk, so its pieces run
// out of room part of the way.
std::string big_book() {
  std::string book = G("第一卷 满") + "\r\n";
  const std::string text = G("天下大势，分久必合，合久必分。") + std::string(970, 'x') + "\r\n";
  for (int ch = 1; ch <= 5; ++ch) {
    book += G("第" + std::string(1, static_cast<char>('0' + ch)) + "章") + "\r\n";
    for (int i = 0; i < 120; ++i) book += text;
  }
  return book;
}

TEST_F(FullDisk, FailedWriteIsShownWithItsReasonAndLeavesThePreviousOutput) {
  const fs::path source = disk_ / "s.txt";
  const std::string book = big_book();
  test::write_bytes(source, book);
  ASSERT_EQ(fs::file_size(source), book.size()) << "the book itself must fit";
  const fs::path out = output_folder_for(source);
  make_old_output(out);

  FaultyFs fs;  // fails nothing itself: it notes the writes that went through
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, &fs), host);
  ASSERT_EQ(r.status, RunStatus::write_failed) << "the disk did not fill";
  ASSERT_EQ(host.messages.size(), 1u);
  const std::string failed = host.messages[0];
  const std::string reason = "\n" + std::generic_category().message(ENOSPC);
  EXPECT_EQ(failed.rfind(G("无法写入文件：") + cp936_path(out), 0), 0u) << failed;
  EXPECT_EQ(failed.substr(failed.size() - reason.size()), reason);
  EXPECT_EQ(r.pieces_written, fs.written.size());
  EXPECT_GE(fs.written.size(), 1u);
  EXPECT_EQ(tree_names(out), std::vector<std::string>{"old/x.txt"});
  EXPECT_TRUE(test::strays(disk_, out, {source}).empty()) << "the hidden folder is gone";
  EXPECT_TRUE(host.opened.empty());

  TempDir logs;
  const Cli o = run_cli(logs.path(), source);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("filefg: 无法写入文件：" + out.string(), 0), 0u) << o.err;
  const std::string tail = ".txt: " + std::generic_category().message(ENOSPC) + "\n";
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail) << o.err;
  EXPECT_EQ(tree_names(out), std::vector<std::string>{"old/x.txt"});
}

// ---- Symbolic links --------------------------------------------------------------------

TEST(Links, OutputFolderThatIsALinkIsReplacedAndItsTargetKept) {
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, crlf(kBook));
  fs::create_directories(dir / "elsewhere" / "target");
  test::write_bytes(dir / "elsewhere" / "target" / "keep.txt", "keep");
  test::write_bytes(dir / "elsewhere" / "canary.txt", "canary");
  const fs::path link = dir / "s分割数据";
  fs::create_directory_symlink(dir / "elsewhere" / "target", link);

  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  EXPECT_EQ(r.status, RunStatus::done);
  EXPECT_FALSE(fs::is_symlink(link)) << "the link itself was removed";
  EXPECT_TRUE(fs::is_directory(link));
  EXPECT_TRUE(fs::exists(link / "书.txt"));
  EXPECT_EQ(test::read_bytes(dir / "elsewhere" / "target" / "keep.txt"), "keep");
  EXPECT_EQ(test::read_bytes(dir / "elsewhere" / "canary.txt"), "canary");
  EXPECT_EQ(test::read_tree(dir / "elsewhere").size(), 2u) << "nothing written through the link";
}

TEST(Links, LinksInsideTheOutputFolderAreRemovedNotFollowed) {
  TempDir dir;
  const fs::path source = dir / "s.txt";
  test::write_bytes(source, crlf(kBook));
  fs::create_directories(dir / "outside" / "sub");
  test::write_bytes(dir / "outside" / "sub" / "a.txt", "a");
  test::write_bytes(dir / "outside.txt", "file");
  const fs::path out = dir / "s分割数据";
  fs::create_directories(out / "nested");
  fs::create_directory_symlink(dir / "outside", out / "to-folder");
  fs::create_directory_symlink(dir / "outside", out / "nested" / "deeper");
  fs::create_symlink(dir / "outside.txt", out / "书.txt");  // where the preamble goes

  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  EXPECT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(test::read_bytes(dir / "outside" / "sub" / "a.txt"), "a");
  EXPECT_EQ(test::read_bytes(dir / "outside.txt"), "file") << "a piece was written through a link";
  // The links the user put there are the user's: kept as links in the new tree (never
  // followed, so nothing of their targets moves); the one in a piece's place was the old
  // piece's, and the piece is a file of its own.
  EXPECT_TRUE(fs::is_symlink(out / "to-folder"));
  EXPECT_TRUE(fs::is_symlink(out / "nested" / "deeper"));
  EXPECT_EQ(fs::read_symlink(out / "to-folder"), dir / "outside");
  EXPECT_FALSE(fs::is_symlink(out / "书.txt"));
  EXPECT_EQ(test::read_bytes(out / "书.txt"), crlf({"书"}));
  EXPECT_EQ(test::read_tree(dir / "outside").size(), 1u) << "nothing moved out of the target";
  EXPECT_EQ(r.kept, 2u);
}

TEST(Links, DanglingOrFileLinkAsOutputFolderCreatesNothingThroughIt) {
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "link to a file" : "dangling link");
    TempDir dir;
    const fs::path source = dir / "s.txt";
    test::write_bytes(source, crlf(kBodyOnly));
    const fs::path aim = dir / (to_file ? "file.txt" : "never");
    if (to_file) test::write_bytes(aim, "file");
    const fs::path link = dir / "s分割数据";
    fs::create_symlink(aim, link);

    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::write_failed) << "never a silent success";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(G("无法写入文件：") + cp936_path(link) + "/\n", 0), 0u)
        << host.messages[0];
    EXPECT_TRUE(fs::is_symlink(link));
    if (to_file)
      EXPECT_EQ(test::read_bytes(aim), "file");
    else
      EXPECT_FALSE(fs::exists(aim)) << "a folder was made through the link";
    EXPECT_TRUE(test::strays(dir.path(), dir / "none", {source, link, aim}).empty());
  }
}

}  // namespace
}  // namespace filefg
