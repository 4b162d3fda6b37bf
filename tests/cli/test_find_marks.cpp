// The command line's ways of finding the marks: --suggest, --auto, --list and --json, the
// warnings about marks, and the hint after a run that found no heading.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

using test::G;
using test::TempDir;

// A book of `n` chapters "第N回 标题", each with three lines, in code page 936.
std::string hui_book(int n = 12) {
  // Index k gives the numeral for 1 to 10; from 11 on the tens are built, so k = 12 takes "十" and
  // d[2] and gives 十二.
  static const char* d[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  std::string s = G("演义\r\n\r\n");
  for (int k = 1; k <= n; ++k) {
    const std::string num = k <= 10 ? d[k] : std::string("十") + d[k - 10];
    s += G("第" + num + "回　标题" + std::to_string(k) +
           "\r\n话说天下大势。\r\n分久必合。\r\n合久必分。\r\n");
  }
  return s;
}

// A folder of its own for the book, so the runner's logs stay out of the trees compared.
struct Book {
  TempDir dir;
  std::filesystem::path folder, source, out;
  // The book sits in the subfolder b, so tree() sees only the source and its output, never the
  // runner's logs in dir. A before/after comparison therefore catches any file written or deleted.
  explicit Book(const std::string& bytes, const std::string& name = "演义") {
    folder = dir / "b";
    std::filesystem::create_directories(folder);
    source = folder / (name + ".txt");
    out = folder / (name + "分割数据");
    test::write_bytes(source, bytes);
  }
  // The source path is always the last argument, after any options the test gives.
  test::Cli run(std::vector<std::string> args) {
    args.push_back(source.string());
    return test::run_filefg(dir.path(), args);
  }
  std::map<std::string, std::string> tree() const { return test::read_tree(folder); }
};

// std::getline drops each '\n', and a trailing newline adds no empty last line.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Suggest, PrintsTheMarksReadyToPasteAndWritesNothing) {
  Book b(hui_book());
  // The tree holds the source itself; if it is unchanged afterwards, --suggest made no output
  // folder.
  const auto before = b.tree();
  const test::Cli o = b.run({"--suggest"});
  ASSERT_EQ(o.code, 0) << o.err;
  const auto out = lines_of(o.out);
  ASSERT_GE(out.size(), 2u);
  // The first line is the marks, shell-quoted and ready to paste; the second line sums up the
  // count and an example heading.
  EXPECT_EQ(out[0], "--mark1 '第%回' --mark2 '' --mark3 ''");
  EXPECT_NE(out[1].find("12 个标题"), std::string::npos) << out[1];
  EXPECT_NE(out[1].find("第一回　标题1"), std::string::npos) << out[1];
  EXPECT_EQ(b.tree(), before);
}

TEST(Suggest, JsonDocument) {
  Book b(hui_book());
  const test::Cli o = b.run({"--suggest", "--json"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("{")) << o.out;
  for (const char* part : {"\"marks\": {\"mark1\": \"第%回\", \"mark2\": \"\", \"mark3\": \"\", "
                           "\"match_case\": false}",
                           "\"pattern\": \"第%回\", \"count\": 12",
                           "\"examples\": [\"第一回　标题1\", \"第二回　标题2\"]"})
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
}

// No heading style, an empty book, a binary file, a missing one: a clear message, exit 1,
// and nothing written or deleted.
TEST(Suggest, NothingToFind) {
  // The binary case is given its length of 12, so its zero bytes stay in the string.
  const std::string books[] = {G("只是一段文字。\r\n没有标题。\r\n"), "",
                               std::string("\x89PNG\r\n\x1A\n\x00\x00\xFF\xD8", 12)};
  for (const std::string& bytes : books) {
    for (const char* mode : {"--suggest", "--auto"}) {
      Book b(bytes);
      // An earlier output folder is planted, so the test can show a failing run neither deletes
      // nor overwrites it.
      std::filesystem::create_directories(b.out);
      test::write_bytes(b.out / "old.txt", "old");
      const auto before = b.tree();
      const test::Cli o = b.run({mode});
      EXPECT_EQ(o.code, 1) << mode;
      EXPECT_NE(o.err.find("没有找到章节标题"), std::string::npos) << mode << o.err;
      EXPECT_EQ(b.tree(), before) << mode;
    }
  }
  // A fresh folder whose 无.txt is never written, so the source is missing.
  TempDir dir;
  const test::Cli o = test::run_filefg(dir.path(), {"--suggest", (dir / "无.txt").string()});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("源文件不存在"), std::string::npos) << o.err;
}

TEST(Auto, WritesTheTreeOfTheSameMarksGivenByHand) {
  // Both books have the same name in separate folders, so their output names and source files
  // match and the whole trees compare equal.
  Book by_hand(hui_book(), "甲"), automatic(hui_book(), "甲");
  const test::Cli h = by_hand.run({"--mark1", "第%回", "--mark2", "", "--mark3", ""});
  ASSERT_EQ(h.code, 0) << h.err;
  const test::Cli a = automatic.run({"--auto"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.err.find("--mark1 '第%回' --mark2 '' --mark3 ''"), std::string::npos) << a.err;
  EXPECT_EQ(automatic.tree(), by_hand.tree());
  // 13 is one piece of title lines plus the 12 chapters.
  EXPECT_EQ(test::read_tree(automatic.out).size(), 13u);  // the title lines and 12 chapters
}

// --list names exactly the files the run then writes, and leaves an existing output
// folder as it is.
TEST(List, NamesTheFilesTheRunWrites) {
  struct Case {
    std::string book;
    std::vector<std::string> marks;
  };
  // The cases are: marks given by hand, the default marks, a three-level rule with repeated
  // chapter names, and a heading that appears twice.
  const Case cases[] = {
      {hui_book(), {"--mark1", "第%回", "--mark2", "", "--mark3", ""}},
      {hui_book(), {}},
      {G("书\r\n////\r\n第一卷 甲\r\n第一章 同\r\na\r\nb\r\n第二章 同\r\nc\r\nd\r\n第三章 x\r\n"
         "第一节 子\r\ne\r\nf\r\n"),
       {"--mark3", "第%节//"}},
      {G("第一章 同\r\na\r\nb\r\n第一章 同\r\nc\r\nd\r\n"), {"--mark1", "第%章"}},
  };
  for (const Case& c : cases) {
    Book b(c.book);
    std::filesystem::create_directories(b.out);
    test::write_bytes(b.out / "old.txt", "old");
    const auto before = b.tree();
    std::vector<std::string> args = c.marks;
    args.push_back("--list");
    const test::Cli l = b.run(args);
    ASSERT_EQ(l.code, 0) << l.err;
    // --list leaves the planted old.txt and everything else exactly as it was.
    EXPECT_EQ(b.tree(), before);
    EXPECT_NE(l.err.find("将写入"), std::string::npos) << l.err;

    const test::Cli r = b.run(c.marks);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::size_t> listed, written;
    // Each row is level, first line, line count and path, split on tabs; the map keeps path → line
    // count.
    for (const std::string& line : lines_of(l.out)) {
      std::vector<std::string> f;
      std::istringstream in(line);
      for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
      ASSERT_EQ(f.size(), 4u) << line;
      // The level is P or a single digit from 0 to 3.
      EXPECT_TRUE(f[0] == "P" || (f[0].size() == 1 && f[0][0] >= '0' && f[0][0] <= '3')) << line;
      EXPECT_GE(std::stoul(f[1]), 1u) << line;
      listed[f[3]] = std::stoul(f[2]);
    }
    // Pieces are written with CRLF endings, so counting "\r\n" pairs gives each file's line count.
    // old.txt has none and is never listed, so the maps are equal only if the real run left no
    // old.txt behind.
    for (const auto& [path, bytes] : test::read_tree(b.out)) {
      std::size_t n = 0;
      for (std::size_t k = 0; k + 1 < bytes.size(); ++k)
        n += bytes[k] == '\r' && bytes[k + 1] == '\n';
      written[path] = n;
    }
    EXPECT_EQ(listed, written);
  }
}

TEST(List, JsonDocument) {
  Book b(hui_book(3));
  const test::Cli o = b.run({"--list", "--json", "--mark1", "第%回"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("\"pieces\": ["), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("{\"preamble\": false, \"level\": 1, \"first_line\": 3, \"lines\": 4, "
                       "\"path\": \"第001回标题1.txt\", \"first_text\": \"第一回　标题1\"}"),
            std::string::npos)
      << o.out;
}

TEST(Marks, WarningsBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // Each mark warning goes to stderr, yet the run still exits 0, with --list too.
  const Case cases[] = {
      {{"--mark1", "第%回", "--mark3", "说明 第%节//"}, "特征标志3中的“说明”不是任何一种规则"},
      {{"--mark1", "第%回", "--mark3", "%//"}, "特征标志3中的“%”不是任何一种规则"},
      {{"--mark1", "第%回", "--mark2", "第%x"}, "特征标志2“第%x”在书中没有匹配的行"},
      {{"--mark1", "第%卷", "--list"}, "特征标志1“第%卷”在书中没有匹配的行"},
  };
  for (const Case& c : cases) {
    Book b(hui_book());
    const test::Cli o = b.run(c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << c.said << "\n" << o.err;
  }
}

TEST(Marks, HintAfterARunThatFoundNoHeading) {
  Book b(hui_book());
  // The default marks find no heading here; the run still succeeds, and stderr suggests the marks
  // --suggest would give.
  const test::Cli o = b.run({});
  EXPECT_EQ(o.code, 0);
  EXPECT_NE(o.err.find("--mark1 '第%回' --mark2 '' --mark3 ''"), std::string::npos) << o.err;
  // Marks given by hand get no hint.
  const test::Cli given = b.run({"--mark1", "第%卷"});
  EXPECT_EQ(given.err.find("可以试试"), std::string::npos) << given.err;
}

TEST(Marks, UsageErrors) {
  // --json alone, --suggest with --list or a mark, and --auto with a mark are each a usage error:
  // exit 2, and nothing is written.
  const std::vector<std::string> cases[] = {{"--json"},
                                            {"--suggest", "--list"},
                                            {"--suggest", "--mark1", "第%回"},
                                            {"--auto", "--mark2", ""}};
  for (const auto& args : cases) {
    Book b(hui_book());
    const auto before = b.tree();
    const test::Cli o = b.run(args);
    EXPECT_EQ(o.code, 2) << args[0];
    EXPECT_EQ(b.tree(), before);
  }
}

}  // namespace
}  // namespace filefg
