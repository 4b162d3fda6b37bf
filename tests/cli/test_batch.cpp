// filefg with many books: the books named and those of the folders named (-r into their
// subfolders, *.txt in any case, never the runs' hidden entries nor a book's output folder),
// each split as if alone, one line per book in the order given, the closing count and the
// worst status; one failing book stops no other, whatever the number of jobs; Ctrl-C
// cancels them all.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::crlf;
using test::kWorkedBook;
using test::TempDir;
namespace fs = std::filesystem;

test::Cli run_cli(const TempDir& dir, const std::vector<std::string>& args) {
  return test::run_filefg(dir.path(), args);
}

// A good book, a missing one and a book whose output folder's name is taken by a file,
// among two more good ones: each good book is written, each bad one says why, in the
// order given, whatever the number of books split at once.
TEST(Batch, BadBooksAmongGoodOnes) {
  for (const char* jobs : {"1", "2", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    TempDir dir;
    const fs::path a = dir / "甲.txt", b = dir / "乙.txt", c = dir / "丙.txt", d = dir / "丁.txt";
    const fs::path missing = dir / "无.txt";
    for (const fs::path& p : {a, b, c, d}) test::write_bytes(p, crlf(kWorkedBook));
    test::write_bytes(dir / "丙分割数据", "a file where the folder goes");
    const test::Cli o = run_cli(dir, {"-j", jobs, "--no-number", a.string(), missing.string(),
                                      b.string(), c.string(), d.string()});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(o.out, a.string() + "：4 个文件\n" + b.string() + "：4 个文件\n" + d.string() +
                         "：4 个文件\n");
    const std::string want_missing = missing.string() + "：源文件不存在，请先选择源文件!\n";
    const std::size_t at_missing = o.err.find(want_missing);
    const std::size_t at_c = o.err.find(c.string() + "：");
    EXPECT_NE(at_missing, std::string::npos) << o.err;
    ASSERT_NE(at_c, std::string::npos) << o.err;
    EXPECT_LT(at_missing, at_c) << o.err;
    EXPECT_NE(o.err.find("共 5 本书：3 本已写入，2 本失败\n"), std::string::npos) << o.err;
    for (const char* name : {"甲", "乙", "丁"})
      EXPECT_EQ(test::read_tree(dir / (std::string(name) + "分割数据")).size(), 4u) << name;
    EXPECT_EQ(test::read_bytes(dir / "丙分割数据"), "a file where the folder goes");
  }
}

// What a folder gives: its *.txt books in the order of their names, with -r those of its
// subfolders too; never a hidden entry, another kind of file, or the pieces in a book's
// output folder, even when the batch runs again over what it wrote.
TEST(Batch, BooksOfAFolder) {
  TempDir dir;
  const fs::path lib = dir / "lib";
  fs::create_directories(lib / "sub" / "deeper");
  for (const char* name :
       {"a.txt", "B.TXT", "c.md", ".hidden.txt", "sub/d.Txt", "sub/deeper/e.txt"})
    test::write_bytes(lib / name, crlf(kWorkedBook));
  const std::string l = lib.string();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{l}, l + "/B.TXT：4 个文件\n" + l + "/a.txt：4 个文件\n"},
      {{"-r", l},
       l + "/B.TXT：4 个文件\n" + l + "/a.txt：4 个文件\n" + l + "/sub/d.Txt：4 个文件\n" + l +
           "/sub/deeper/e.txt：4 个文件\n"},
      // Again over its own output folders, and with a book named as well as found.
      {{"--recursive", l, (lib / "a.txt").string()},
       l + "/B.TXT：4 个文件\n" + l + "/a.txt：4 个文件\n" + l + "/sub/d.Txt：4 个文件\n" + l +
           "/sub/deeper/e.txt：4 个文件\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::Cli o = run_cli(dir, c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    const std::size_t books =
        static_cast<std::size_t>(std::count(c.out.begin(), c.out.end(), '\n'));
    EXPECT_EQ(o.out, c.out + "共 " + std::to_string(books) + " 本书：" + std::to_string(books) +
                         " 本已写入\n");
    EXPECT_EQ(o.err, "");
  }
  EXPECT_TRUE(fs::is_directory(lib / "sub" / "deeper" / "e分割数据"));
  EXPECT_FALSE(fs::exists(lib / "c分割数据"));
  EXPECT_FALSE(fs::exists(lib / ".hidden分割数据"));

  // A folder without a book is said to be so; with no book at all nothing runs.
  fs::create_directories(dir / "empty");
  const test::Cli none = run_cli(dir, {(dir / "empty").string()});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("文件夹里没有 .txt 书"), std::string::npos) << none.err;
  EXPECT_EQ(none.out, "");
}

// --auto decides for each book on its own: a book without a heading fails alone; the EPUB of
// each book is written beside it; -q leaves only the failures and the count.
TEST(Batch, EachBookDecidedAlone) {
  TempDir dir;
  const fs::path good = dir / "演义.txt", flat = dir / "散文.txt";
  test::write_bytes(good, crlf(kWorkedBook));
  test::write_bytes(flat, crlf({"只是一段话，没有标题。", "又一段话。"}));
  struct Case {
    std::vector<std::string> args;
    std::string out;
    const char* written;
  };
  const Case cases[] = {
      {{"--auto", good.string(), flat.string()}, good.string() + "：3 个文件\n", "演义分割数据"},
      {{"--auto", "--format", "epub", good.string(), flat.string()},
       good.string() + "：电子书，3 个部分\n",
       "演义.epub"},
      {{"--auto", "-q", good.string(), flat.string()}, "", "演义分割数据"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    fs::remove_all(dir / "演义分割数据");
    fs::remove_all(dir / "演义.epub");
    const test::Cli o = run_cli(dir, c.args);
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, flat.string() +
                         "：没有找到章节标题，什么也没有写\n共 2 本书：1 本已写入，1 本失败\n");
    EXPECT_TRUE(fs::exists(dir / c.written));
    EXPECT_FALSE(fs::exists(dir / "散文分割数据"));
    EXPECT_FALSE(fs::exists(dir / "散文.epub"));
  }
  // The same pieces as the book's run alone.
  const auto batch_tree = test::read_tree(dir / "演义分割数据");
  fs::remove_all(dir / "演义分割数据");
  const test::Cli alone = run_cli(dir, {"--auto", good.string()});
  ASSERT_EQ(alone.code, 0) << alone.err;
  EXPECT_EQ(test::read_tree(dir / "演义分割数据"), batch_tree);

  // By the default marks the book without a heading is one file, and told to try --auto;
  // marks of the user's own are not second-guessed.
  const test::Cli by_marks = run_cli(dir, {good.string(), flat.string()});
  EXPECT_EQ(by_marks.code, 0) << by_marks.err;
  EXPECT_NE(by_marks.out.find(flat.string() +
                              "：1 个文件（警告：默认的特征标志没有找到章节标题，可试 --auto）\n"),
            std::string::npos)
      << by_marks.out;
  const test::Cli own_marks = run_cli(dir, {"--mark2", "第%回", good.string(), flat.string()});
  EXPECT_NE(own_marks.out.find(flat.string() + "：1 个文件\n"), std::string::npos) << own_marks.out;
}

// Many small chapters: a run spends its time writing files, so it can be caught at it.
std::string many_chapters(int volumes, int chapters) {
  std::string book = test::G("书") + "\r\n////\r\n";
  const std::string text = test::G("天下大势，分久必合，合久必分。") + "\r\n";
  for (int v = 1; v <= volumes; ++v) {
    book += test::G("第" + std::to_string(v) + "卷") + "\r\n";
    for (int c = 1; c <= chapters; ++c)
      book += test::G("第" + std::to_string(c) + "章") + "\r\n" + text + text;
  }
  return book;
}

// The output folder whose run's hidden folder below `dir` holds at least n files ("b1分割数据"
// for ".b1分割数据.partial-..."), or "".
std::string run_writing(const fs::path& dir, int n) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    const std::size_t at = name.find(".partial-");
    if (name[0] != '.' || at == std::string::npos) continue;
    int found = 0;
    for (fs::recursive_directory_iterator it(e.path(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && ++found >= n) return name.substr(1, at - 1);
  }
  return "";
}

// Ctrl-C while books are being written: each run stops as a single run does, no book is
// begun after it, every book not written keeps its previous output, nothing hidden is left,
// and the status is 130.
TEST(Batch, InterruptCancelsEveryRun) {
  TempDir dir, logs;
  std::vector<std::string> args = {"-j", "2"};
  std::vector<fs::path> books;
  for (int k = 1; k <= 4; ++k) {
    books.push_back(dir / ("b" + std::to_string(k) + ".txt"));
    test::write_bytes(books.back(), many_chapters(100, 150));
    fs::create_directories(dir / ("b" + std::to_string(k) + "分割数据"));
    test::write_bytes(dir / ("b" + std::to_string(k) + "分割数据") / "old.txt", "old");
    args.push_back(books.back().string());
  }
  const std::string cmd_out = (logs / "out").string(), cmd_err = (logs / "err").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(FILEFG_CLI_PATH)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen(cmd_out.c_str(), "w", stdout) || !freopen(cmd_err.c_str(), "w", stderr))
      _exit(126);
    execv(FILEFG_CLI_PATH, argv.data());
    _exit(127);
  }
  std::string caught;
  for (int i = 0; i < 20000 && caught.empty(); ++i) {
    caught = run_writing(dir.path(), 20);
    if (caught.empty()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(caught.empty()) << "no run was seen writing";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string out = test::read_bytes(logs / "out"), err = test::read_bytes(logs / "err");
  // Each book was either written before the signal or cancelled with its previous output
  // kept; the one seen writing was cancelled.
  int cancelled_books = 0;
  for (int k = 1; k <= 4; ++k) {
    const std::string line = books[k - 1].string() + "：已取消，原来的输出保持不变\n";
    const bool cancelled = err.find(line) != std::string::npos;
    cancelled_books += cancelled;
    const std::string folder_name = "b" + std::to_string(k) + "分割数据";
    const fs::path folder = dir / folder_name;
    if (folder_name == caught) {
      EXPECT_TRUE(cancelled) << "the run seen writing went on: " << err;
    }
    if (cancelled) {
      EXPECT_EQ(test::read_tree(folder).size(), 1u) << "b" << k << " lost its previous output";
    } else {
      EXPECT_NE(out.find(books[k - 1].string() + "："), std::string::npos) << out << err;
    }
  }
  EXPECT_GE(cancelled_books, 1) << err;
  EXPECT_NE(err.find("，" + std::to_string(cancelled_books) + " 本已取消\n"), std::string::npos)
      << err;
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

}  // namespace
}  // namespace filefg
