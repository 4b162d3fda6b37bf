// filefg --plan end to end: the comment lines and the rows it prints, the JSON document,
// the book that has no heading, and the options it takes or refuses. Nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

using test::G;
using test::TempDir;

// A small book in GBK with CR LF line ends: a contents, a 楔子, three chapters (the second
// written twice on the web-page way) and a chapter whose numeral is glued to the end of
// the paragraph before it.
const char* const kBook[] = {
    "《青禾》",                                                                                // 1
    "目录",                                                                                    // 2
    "第一回 开端",                                                                             // 3
    "第二回 入山",                                                                             // 4
    "第三回 遇雨",                                                                             // 5
    "第四回 夜话",                                                                             // 6
    "",                                                                                        // 7
    "楔子",                                                                                    // 8
    "　　话说天下大势，分久必合，合久必分，周末七国分争，并入于秦；楚汉分争，又并入于汉。",    // 9
    "第一回 开端",                                                                             // 10
    "　　众人听了这一番话，都低下头来不言语，半晌才有人叹了一口气，说道：“罢了，明日再说。”",  // 11
    "第二回 入山",                                                                             // 12
    "上一章　目录　下一章",                                                                    // 13
    "第二回 入山",                                                                             // 14
    "　　次日天还没有亮，他便收拾了行李，悄悄地出了城门往南去了，一路上并没有遇见什么人。",    // 15
    "第三回 遇雨",                                                                             // 16
    "　　这一日风和日丽，街上行人来来往往，卖花的挑着担子吆喝着，直到天黑才散了。",            // 17
    "　　她把那封信看了又看，终于放进抽屉里，锁上了，又坐了许久，才有了一点平安的睡意。四",    // 18
    "　　山路越走越窄，两旁的树林密得透不过光来，只听见鸟叫声，一阵一阵地从远处传来。",        // 19
};

// Each of the 19 lines of kBook goes through G and then gets "\r\n", so the bytes hold exactly 19
// line ends.
std::string book_bytes() {
  std::string s;
  for (const char* l : kBook) s += G(l) + "\r\n";
  return s;
}

// The book file sits in folder "b" inside a fresh TempDir. Tests use files() to check that a run
// wrote nothing beside it.
struct Book {
  TempDir dir;
  std::filesystem::path folder, source;
  explicit Book(const std::string& bytes) {
    folder = dir / "b";
    std::filesystem::create_directories(folder);
    source = folder / "青禾.txt";
    test::write_bytes(source, bytes);
  }
  // args is taken by value, so appending the source path leaves the caller's list untouched. The
  // path always goes last, and the program runs in the temp dir.
  test::Cli run(std::vector<std::string> args) {
    args.push_back(source.string());
    return test::run_filefg(dir.path(), args);
  }
  // recursive_directory_iterator visits every entry under folder, subfolders included. A count of
  // 1 therefore means the book alone.
  std::size_t files() const {
    std::size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      ++n;
    return n;
  }
};

TEST(PlanMode, PrintsCommentLinesThenOneRowPerHeading) {
  Book b(book_bytes());
  const test::Cli o = b.run({"--plan"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::string want = "# 书：" + b.source.string() +
                           "\n"
                           "# 编码：GBK\n"
                           "# 行数：19\n"
                           "# 标题：目录 1，第1级 5，第2级 0，第3级 0\n"
                           "# 第19行：标题“四”写在上一段的末尾，从这一行分开\n"
                           "2\tC\t目录\n"
                           "8\t1\t楔子\n"
                           "10\t1\t第一回 开端\n"
                           "12\t1\t第二回 入山\n"
                           "16\t1\t第三回 遇雨\n"
                           "19\t1\t" +
                           std::string(kBook[18]) + "\n";
  EXPECT_EQ(o.out, want);
  EXPECT_EQ(b.files(), 1u);  // the book alone: nothing written
}

// Each part is looked for with find, so neither its order nor the whitespace between entries is
// checked. Only the start and the end of the document are pinned.
TEST(PlanMode, TheSameAsOneJsonDocument) {
  Book b(book_bytes());
  const test::Cli o = b.run({"--plan", "--json"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("{\n  \"book\": ")) << o.out;
  for (const std::string& part : {
           std::string("\"encoding\": \"GBK\""),
           std::string("\"book_lines\": 19"),
           std::string("\"counts\": {\"C\": 1, \"1\": 5, \"2\": 0, \"3\": 0}"),
           std::string(
               "\"examples\": {\"C\": \"目录\", \"1\": \"楔子\", \"2\": null, \"3\": null}"),
           std::string("{\"line\": 2, \"level\": \"C\", \"number\": null, \"text\": \"目录\", "
                       "\"flags\": []}"),
           std::string("{\"line\": 8, \"level\": \"1\", \"number\": null, \"text\": \"楔子\", "
                       "\"flags\": [\"unnumbered\"]}"),
           std::string("{\"line\": 12, \"level\": \"1\", \"number\": 2, \"text\": \"第二回 入山\", "
                       "\"flags\": [\"repeat_kept\"]}"),
           std::string("{\"line\": 19, \"level\": \"1\", \"number\": 4, \"text\": \"") + kBook[18] +
               "\", \"flags\": [\"fills_gap\", \"glued_before\"], \"heading\": \"四\"}",
       })
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
  // The entries array closes on its own line, then the object.
  EXPECT_TRUE(o.out.ends_with("\n  ]\n}\n")) << o.out;
}

// Control characters become blanks: the row stays one line that --headings reads back,
// and nothing reaches the terminal that it would obey.
TEST(PlanMode, ControlCharactersOfTheBookBecomeBlanks) {
  // Three chapter lines 第一章..第三章, each carrying ESC [2J and a tab inside the heading, each
  // followed by a long paragraph.
  std::string bytes;
  for (int n = 1; n <= 3; ++n)
    bytes += G("第" +
               std::string(n == 1   ? "一"
                           : n == 2 ? "二"
                                    : "三") +
               "章 \x1b[2J开端\tx") +
             "\r\n" +
             G("　　众人听了这一番话，都低下头来不言语，半晌才有人叹了一口气，说道：“罢了，明日再说"
               "。”") +
             "\r\n";
  Book b(bytes);
  const test::Cli o = b.run({"--plan"});
  ASSERT_EQ(o.code, 0) << o.err;
  // "第一章 \x1b[2J开端\tx" becomes "第一章  [2J开端 x". The space already before ESC plus the blank for ESC
  // makes two spaces, and the tab becomes one blank, so the row still holds exactly two tabs.
  EXPECT_NE(o.out.find("1\t1\t第一章  [2J开端 x\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
}

TEST(PlanMode, ABookWithoutHeadingsFailsWithAMessage) {
  // Both a text with no heading and an empty file must exit with 1 and the message on err.
  for (const std::string& bytes : {G("只是一段文字。\r\n没有标题。\r\n"), std::string()}) {
    Book b(bytes);
    const test::Cli o = b.run({"--plan"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "filefg: 书中没有找到章节标题\n");
    // The comment lines are still printed to out, with every count zero, before the failure.
    EXPECT_NE(o.out.find("# 标题：目录 0，第1级 0，第2级 0，第3级 0\n"), std::string::npos)
        << o.out;
    const test::Cli j = b.run({"--plan", "--json"});
    EXPECT_EQ(j.code, 1);
    // The JSON form also fails with 1 but still prints a document whose entries list is empty.
    EXPECT_NE(j.out.find("\"entries\": []"), std::string::npos) << j.out;
  }
  // 无.txt is never created, so this case fails before any reading, with its own message.
  TempDir dir;
  const test::Cli o = test::run_filefg(dir.path(), {"--plan", (dir / "无.txt").string()});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "filefg: 源文件不存在，请先选择源文件!\n");
}

TEST(PlanMode, OptionsItTakesAndRefuses) {
  Book b(book_bytes());
  // The encoding is given in lower case and reported in the header as GBK.
  const test::Cli given = b.run({"--plan", "--source-encoding", "gbk"});
  EXPECT_EQ(given.code, 0) << given.err;
  EXPECT_NE(given.out.find("# 编码：GBK\n"), std::string::npos);
  // says is a piece of the expected message, matched as a substring of err.
  struct Refused {
    std::vector<std::string> args;
    const char* says;
  };
  const Refused refused[] = {
      {{"--plan", "--mark1", "第%回"}, "--plan 自己找章节标题"},
      {{"--plan", "--suggest"}, "只能用其中一个"},
      {{"--list", "--plan"}, "--list 不能与 --suggest 或 --plan 同用"},
      {{"--plan", "--headings", "a.plan"}, "只能用其中一个"},
      {{"--plan", "--source-encoding", "latin9"}, "未知的源文件编码"},
  };
  for (const Refused& r : refused) {
    const test::Cli o = b.run(r.args);
    // Every refusal exits with 2, not the 1 of a failed book, and prints nothing on out.
    EXPECT_EQ(o.code, 2) << r.says;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // After every refused run, the folder still holds only the book.
  EXPECT_EQ(b.files(), 1u);
}

}  // namespace
}  // namespace filefg
