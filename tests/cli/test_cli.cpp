// The filefg command end to end: arguments, exit codes, what it prints and what it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <clocale>

#include <cerrno>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli_runner.hpp"
#include "encoding/engine_text.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::crlf;
using test::G;
using test::kWorkedBook;
using test::quote;
using test::TempDir;
using Outcome = test::Cli;

Outcome run_cli(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& env = "") {
  return test::run_filefg(dir.path(), args, env);
}

TEST(Cli, WorkedRunWithTheDefaultMarks) {
  TempDir dir;
  const auto book = dir / "演义.txt";
  test::write_bytes(book, crlf(kWorkedBook));
  const Outcome o = run_cli(dir, {"--no-number", book.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");  // no progress bar when stderr is no terminal
  EXPECT_EQ(o.out, "已写入 4 个文件（源文件编码 GBK）：" + (dir / "演义分割数据/").string() + "\n");
  const std::map<std::string, std::string> want = {
      {"演义.txt", crlf({"演义", "作者：某人"})},
      {"第一卷 天下/第一章 开端.txt",
       crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。"})},
      {"第一卷 天下/第一章 开端/第二节 经过.txt",
       crlf({"第一节 起因", "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
      {"第一卷 天下/第二章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
  };
  EXPECT_EQ(test::read_tree(dir / "演义分割数据"), want);
}

TEST(Cli, WorkedRunAtTwoLevelsNumbered) {
  TempDir dir;
  const auto book = dir / "演义.txt";
  test::write_bytes(book, crlf(kWorkedBook));
  const Outcome o = run_cli(dir, {"--mark3", "", book.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::map<std::string, std::string> want = {
      {"演义.txt", crlf({"演义", "作者：某人"})},
      {"第001卷 天下/第001章 开端.txt",
       crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。", "第一节 起因",
             "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
      {"第001卷 天下/第002章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
  };
  EXPECT_EQ(test::read_tree(dir / "演义分割数据"), want);
}

TEST(Cli, MarksAreTakenFromTheCommandLine) {
  TempDir dir;
  const auto book = dir / "w.txt";
  test::write_bytes(book,
                    "Title\r\n////\r\nBOOK ONE\r\nCHAPTER I\r\na\r\nb\r\nCHAPTER II\r\nc\r\nd\r\n");
  const Outcome o =
      run_cli(dir, {"--mark1=BOOK %", "--mark2", "Chapter %", "--mark3=", book.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::map<std::string, std::string> want = {
      {"Title.txt", "Title\r\n"},
      {"BOOK ONE/CHAPTER I.txt", "BOOK ONE\r\nCHAPTER I\r\na\r\nb\r\n"},
      {"BOOK ONE/CHAPTER II.txt", "CHAPTER II\r\nc\r\nd\r\n"},
  };
  EXPECT_EQ(test::read_tree(dir / "w分割数据"), want);
}

// The pieces in either output encoding, of a UTF-8 book holding what code page 936 lacks:
// accented letters, an emoji, a character of CJK extension B, a no-break space, and "?".
// UTF-8 output gives back the book's own lines; GBK output gives the engine's text, whose
// UTF-8 reading is the same; the names are the same in both.
TEST(Cli, OutputEncodings) {
  const std::string heading =
      "VOLUME I Fa\xC3\xA7"
      "ade \xF0\x9F\x98\x80 \xC3\x89ve";
  const std::string body =
      "Il \xC3\xA9tait? \xF0\xA0\x80\x80\xC2\xA0"
      "fin";
  const std::string book = "Les Mis\n////\n" + heading + "\n" + body + "\n";
  const std::string name =
      "VOLUME I Fa\xC3\xA7"
      "ade \xF0\x9F\x98\x80 \xC3\x89ve.txt";
  for (const char* encoding : {"", "gbk", "utf-8"}) {
    SCOPED_TRACE(encoding);
    TempDir dir;
    const auto path = dir / "m.txt";
    test::write_bytes(path, book);
    std::vector<std::string> args = {"--mark1=VOLUME %", "--mark2=", "--mark3="};
    if (*encoding) args.push_back(std::string("--encoding=") + encoding);
    args.push_back(path.string());
    const Outcome o = run_cli(dir, args);
    ASSERT_EQ(o.code, 0) << o.err;
    const std::map<std::string, std::string> tree = test::read_tree(dir / "m分割数据");
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_EQ(tree.count(name), 1u);
    const std::string& piece = tree.at(name);
    const std::string want = heading + "\r\n" + body + "\r\n";
    if (std::string_view(encoding) == "utf-8") {
      EXPECT_EQ(piece, want);
    } else {
      EXPECT_EQ(piece, utf8_to_engine(want));
      std::string back;
      engine_to_utf8(piece, back);
      EXPECT_EQ(back, want);
      // The no-break space in its GB18030 form, not "&nbsp;"; the "?" kept.
      EXPECT_NE(piece.find("\x81\x30\x84\x32"), std::string::npos);
      EXPECT_NE(piece.find('?'), std::string::npos);
    }
  }
}

struct Failure {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the book's path
  int code;
  std::string err_has;
};

TEST(Cli, FailuresAndUsage) {
  const Failure cases[] = {
      {"missing source",
       {"/nonexistent/x.txt"},
       1,
       "filefg: 源文件不存在，请先选择源文件!: /nonexistent/x.txt\n"},
      {"empty mark 1", {"--mark1", "", "@"}, 1, "filefg: 特征标志1不能为空!\n"},
      {"no source", {}, 2, "用法：filefg"},
      {"two sources for one book's mode", {"--list", "@", "@"}, 2, "只能用于一本书"},
      {"no number of jobs", {"-j", "0", "@"}, 2, "-j 要求 1 到 64 之间的数"},
      {"unknown option", {"--frobnicate", "@"}, 2, "用法：filefg"},
      {"option without its argument", {"@", "--mark1"}, 2, "用法：filefg"},
      {"unknown output encoding", {"--encoding=latin1", "@"}, 2, "未知的输出编码 latin1"},
      {"unknown source encoding", {"--source-encoding", "koi8", "@"}, 2, "未知的源文件编码 koi8"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto book = dir / "b.txt";
    test::write_bytes(book, "x\r\n");
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "@" ? book.string() : a);
    const Outcome o = run_cli(dir, args);
    EXPECT_EQ(o.code, c.code) << c.what;
    EXPECT_NE(o.err.find(c.err_has), std::string::npos) << c.what << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.what;
    // A usage error ends with the hint to the help; a failed run does not need it.
    const std::string hint = "请用 filefg --help 查看用法\n";
    const bool hinted = o.err.size() >= hint.size() &&
                        o.err.compare(o.err.size() - hint.size(), hint.size(), hint) == 0;
    EXPECT_EQ(hinted, c.code == 2) << c.what << ": " << o.err;
  }
}

struct QuietCase {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the book's path
  int code;
  bool err_empty;
  bool written;
};

// -q silences a successful run entirely; a failure still goes to standard error.
TEST(Cli, QuietPrintsNothingOnSuccess) {
  const QuietCase cases[] = {
      {"-q", {"-q", "@"}, 0, true, true},
      {"--quiet", {"@", "--quiet"}, 0, true, true},
      {"-q, missing source", {"-q", "/nonexistent/x.txt"}, 1, false, false},
      {"-q, empty mark 1", {"-q", "--mark1=", "@"}, 1, false, false},
      {"-q, usage error", {"-q"}, 2, false, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto book = dir / "演义.txt";
    test::write_bytes(book, crlf(kWorkedBook));
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "@" ? book.string() : a);
    const Outcome o = run_cli(dir, args);
    EXPECT_EQ(o.code, c.code) << c.what << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.what;
    EXPECT_EQ(o.err.empty(), c.err_empty) << c.what << ": " << o.err;
    EXPECT_EQ(std::filesystem::exists(dir / "演义分割数据/演义.txt"), c.written) << c.what;
  }
}

TEST(Cli, HelpAndVersion) {
  TempDir dir;
  Outcome o = run_cli(dir, {"--version"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "filefg 1.0.0\n");
  o = run_cli(dir, {"--help"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(
      o.out.rfind("用法：filefg [--mark1 PATTERN] [--mark2 PATTERN] [--mark3 RULES] "
                  "[--match-case] [--no-number] [--source-encoding ENC] [--encoding ENC] "
                  "[--format FMT] [--open] [-q] [--suggest | --auto | --headings FILE | --plan] "
                  "[--list] [--json] [-r] [-j N] SOURCE...\n",
                  0),
      0u);
}

TEST(Cli, OpenPassesTheFolderAsOneArgument) {
  TempDir dir;
  const auto sub = dir / "a $(touch pwned) b";
  std::filesystem::create_directory(sub);
  const auto book = sub / "书.txt";
  test::write_bytes(book, "x\r\n");
  const auto log = dir / "opened";
  const auto opener = dir / "opener.sh";
  test::write_bytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " +
                                quote(log.string() + ".part") + " && mv " +
                                quote(log.string() + ".part") + " " + quote(log.string()) + "\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  Outcome o = run_cli(dir, {book.string()}, "FILEFG_OPENER=" + quote(opener.string()));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_FALSE(std::filesystem::exists(log)) << "opened without --open";
  o = run_cli(dir, {"--open", book.string()}, "FILEFG_OPENER=" + quote(opener.string()));
  ASSERT_EQ(o.code, 0) << o.err;
  for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i) usleep(20000);
  EXPECT_EQ(test::read_bytes(log), "1\n" + (sub / "书分割数据/").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(sub / "pwned"));
}

// Where the output goes and what is left of an earlier run's output, on the command line.
struct TreeCase {
  const char* what;
  std::string source;  // below the test folder; "/dev/null" as it stands
  bool as_folder;
  std::vector<std::string> args;  // before the source
  int code;
  std::string err;     // "@" stands for the source's path
  std::string folder;  // the output folder below the test folder, "" for none
  std::string file;    // a file the output folder must hold, or "old.txt" when kept
};

TEST(Cli, OutputFolderAndWhatAFailedRunLeaves) {
  const TreeCase cases[] = {
      {"empty mark 1 keeps the earlier output",
       "b.txt",
       false,
       {"--mark1", ""},
       1,
       "filefg: 特征标志1不能为空!\n",
       "b分割数据",
       "old.txt"},
      // A folder is a folder of books, whatever its name: this one holds none.
      {"a folder as the source",
       "b.txt",
       true,
       {},
       1,
       "filefg: @：文件夹里没有 .txt 书\nfilefg: 没有可分割的书\n",
       "b分割数据",
       "old.txt"},
      {"a device as the source",
       "/dev/null",
       false,
       {},
       1,
       "filefg: 源文件不是普通文件：/dev/null\n",
       "",
       ""},
      {"a name without .txt is kept whole",
       "book.md",
       false,
       {},
       0,
       "",
       "book.md分割数据",
       "第001卷 天下/第001章 开端.txt"},
      {".TXT in capitals goes",
       "book.TXT",
       false,
       {},
       0,
       "",
       "book分割数据",
       "第001卷 天下/第001章 开端.txt"},
      {"chapter 1001 keeps its number",
       "b.txt",
       false,
       {"--mark1", "第%章", "--mark2", ""},
       0,
       "",
       "b分割数据",
       "第1001章 终.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string source = c.source[0] == '/' ? c.source : (dir / c.source).string();
    if (c.as_folder) {
      std::filesystem::create_directory(source);
    } else if (c.source[0] != '/') {
      std::vector<std::string> book = kWorkedBook;
      book.insert(book.end(), {"第一千零一章 终", "a", "b"});
      test::write_bytes(source, crlf(book));
    }
    if (c.file == "old.txt") {
      std::filesystem::create_directory(dir / c.folder);
      test::write_bytes(dir / c.folder / "old.txt", "old");
    }
    std::vector<std::string> args = c.args;
    args.push_back(source);
    const Outcome o = run_cli(dir, args);
    EXPECT_EQ(o.code, c.code) << o.err;
    std::string err = c.err;
    if (const auto at = err.find('@'); at != std::string::npos) err.replace(at, 1, source);
    EXPECT_EQ(o.err, err);
    if (c.code == 0) {
      EXPECT_NE(o.out.find((dir / c.folder).string() + "/"), std::string::npos);
    }
    if (!c.folder.empty()) {
      const auto tree = test::read_tree(dir / c.folder);
      EXPECT_EQ(tree.count(c.file), 1u);
      if (c.file == "old.txt") {
        EXPECT_EQ(tree.size(), 1u);
      }
    }
    EXPECT_FALSE(std::filesystem::exists("/dev/分割数据"));
    EXPECT_FALSE(std::filesystem::exists("/dev/null分割数据"));
  }
}

// Headings that name nothing (a start mark on the first line, a heading of dots) give
// 无题, numbered like any other name, never the hidden file ".txt".
TEST(Cli, NamesThatNameNothingAreUntitled) {
  TempDir dir;
  const auto book = dir / "u.txt";
  test::write_bytes(book, crlf({"////", "a", "b", "...", "c", "d"}));
  const Outcome o = run_cli(dir, {"--mark1", ".%", book.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::map<std::string, std::string> want = {
      {"无题.txt", ""},
      {"无题 (2).txt", crlf({"a", "b"})},
      {"无题 (3).txt", crlf({"...", "c", "d"})},
  };
  EXPECT_EQ(test::read_tree(dir / "u分割数据"), want);
}

TEST(Cli, ControlBytesOfTheBookAreNeverPrintedRaw) {
  TempDir dir;
  const auto book = dir / "e.txt";
  // A heading with an escape sequence over a piece too large for the file-size limit the
  // command runs under: the failed write's message shows the name (which drops control
  // characters, so no system refuses it) and the system's reason.
  test::write_bytes(book, "////\r\n" + G("第一卷 ") + "\x1B]0;x\x07y\r\n" +
                              std::string(20000, 'a') + "\r\nb\r\n");
  const Outcome o = run_cli(dir, {book.string()}, "ulimit -f 4; trap '' XFSZ;");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.find('\x1B'), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\x07'), std::string::npos);
  EXPECT_EQ(o.err, "filefg: 无法写入文件：" + (dir / "e分割数据").string() +
                       "/第001卷 ]0;xy.txt: " + std::generic_category().message(EFBIG) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "e分割数据"));
}

// The system's reason for a failure comes in the user's language, as the window gives it:
// in a Chinese locale the C library's own Chinese text. Skipped where the machine has no
// such locale.
TEST(Cli, TheSystemsReasonIsInTheUsersLanguage) {
  if (!std::setlocale(LC_MESSAGES, "zh_CN.UTF-8")) GTEST_SKIP() << "no zh_CN.UTF-8 locale here";
  std::setlocale(LC_MESSAGES, "C");
  TempDir dir;
  const auto book = dir / "e.txt";
  test::write_bytes(book,
                    "////\r\n" + G("第一卷 甲") + "\r\n" + std::string(20000, 'a') + "\r\nb\r\n");
  const std::string limit = "ulimit -f 4; trap '' XFSZ;";
  const Outcome english = run_cli(dir, {book.string()}, limit + " LC_ALL=C");
  EXPECT_NE(english.err.find(": File too large"), std::string::npos) << english.err;
  const Outcome chinese = run_cli(dir, {book.string()}, limit + " LC_ALL= LANG=zh_CN.UTF-8");
  EXPECT_EQ(chinese.code, 1);
  EXPECT_NE(chinese.err.find(": 文件过大"), std::string::npos) << chinese.err;
}

}  // namespace
}  // namespace filefg
