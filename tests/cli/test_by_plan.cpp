// The command line's runs by plan: --auto writes exactly the tree --headings writes with
// the plan --plan printed, on every small book of the plan's tests in GBK and in UTF-8 (and
// on the real books beside the project, where they are); a bad plan file touches nothing;
// a plan of an edited book warns; --list shows the table of contents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "plan_cases.hpp"

namespace filefg {
namespace {

using test::G;
using test::TempDir;
using Tree = std::map<std::string, std::string>;

// A book in a folder of its own, and the runs of filefg on it.
struct Book {
  TempDir dir;
  std::filesystem::path source, output, plan;
  Book(const std::string& name, const std::string& bytes) {
    source = dir / name;
    output = dir / (source.stem().string() + "分割数据");
    plan = dir / "方案.txt";
    test::write_bytes(source, bytes);
  }
  test::Cli run(std::vector<std::string> args) {
    args.push_back(source.string());
    return test::run_filefg(dir.path(), args);
  }
  // --plan saved as the plan file; its exit code.
  int save_plan() {
    const test::Cli o = run({"--plan"});
    test::write_bytes(plan, o.out);
    return o.code;
  }
  Tree tree() const { return std::filesystem::exists(output) ? test::read_tree(output) : Tree{}; }
};

std::string joined(const test::PlanBook& b, const char* eol) {
  std::string out;
  for (const std::string& l : b.lines()) out += l + eol;
  return out;
}

// --auto against --headings on the plan --plan printed: the same tree, file for file.
void expect_same_trees(Book& b) {
  ASSERT_EQ(b.save_plan(), 0);
  const test::Cli by_file = b.run({"-q", "--headings", b.plan.string()});
  ASSERT_EQ(by_file.code, 0) << by_file.err;
  EXPECT_EQ(by_file.err, "");  // a plan of this very book: no warning
  const Tree headings = b.tree();
  std::filesystem::remove_all(b.output);
  const test::Cli automatic = b.run({"-q", "--auto"});
  ASSERT_EQ(automatic.code, 0) << automatic.err;
  EXPECT_EQ(b.tree(), headings);
  EXPECT_GT(headings.size(), 1u);
}

class AutoAndHeadings : public ::testing::TestWithParam<test::PlanCase> {};

TEST_P(AutoAndHeadings, WriteTheSameTree) {
  const test::PlanCase& c = GetParam();
  const test::PlanBook book = c.book();
  if (book.want().empty()) GTEST_SKIP() << "a book without headings";
  {
    SCOPED_TRACE("GBK");
    Book b("书.txt", G(joined(book, "\r\n")));
    expect_same_trees(b);
  }
  {
    SCOPED_TRACE("UTF-8");
    Book b("书.txt", joined(book, "\n"));
    expect_same_trees(b);
  }
}

INSTANTIATE_TEST_SUITE_P(PlanBooks, AutoAndHeadings, ::testing::ValuesIn(test::plan_cases()),
                         [](const auto& info) { return std::string(info.param.id); });

// The real books beside the project, when FILEFG_CORPUS names their folder: the same trees
// by --auto and --headings, and the trees their headings call for.
TEST(AutoAndHeadings, CorpusBooks) {
  const char* dir = std::getenv("FILEFG_CORPUS");
  if (!dir || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus folder";
  const struct {
    const char* name;
    const char* contents;  // a file the tree must hold at its top, or null
    std::size_t at_least;  // files
    bool twice_allowed;    // whether a " (2)" may appear (a book that holds a chapter twice)
  } books[] = {
      {"gutenberg-les-miserables.txt", "目录.txt", 400, false},
      {"gutenberg-war-and-peace.txt", "目录.txt", 380, false},
      {"sanguo-gbk.txt", nullptr, 120, true},
      {"hongloumeng-utf8.txt", nullptr, 120, false},
      {"xiyou-utf8.txt", nullptr, 100, false},
  };
  for (const auto& book : books) {
    SCOPED_TRACE(book.name);
    const std::filesystem::path from = std::filesystem::path(dir) / book.name;
    if (!std::filesystem::exists(from)) continue;
    Book b(book.name, test::read_bytes(from));
    expect_same_trees(b);
    const Tree tree = b.tree();
    EXPECT_GE(tree.size(), book.at_least);
    if (book.contents) {
      EXPECT_TRUE(tree.contains(book.contents));
    }
    if (!book.twice_allowed) {
      for (const auto& [path, bytes] : tree)
        EXPECT_EQ(path.find(" (2)"), std::string::npos) << path;
    }
  }
}

// Les Misérables: VOLUME / BOOK / CHAPTER, three levels of folders and files.
TEST(AutoAndHeadings, ThreeLevelsOfABookInVolumes) {
  const char* dir = std::getenv("FILEFG_CORPUS");
  if (!dir || !std::filesystem::exists(std::filesystem::path(dir) / "gutenberg-les-miserables.txt"))
    GTEST_SKIP() << "no corpus folder";
  Book b("les.txt", test::read_bytes(std::filesystem::path(dir) / "gutenberg-les-miserables.txt"));
  ASSERT_EQ(b.run({"-q", "--auto"}).code, 0);
  std::size_t deep = 0;
  for (const auto& [path, bytes] : b.tree())
    if (path.starts_with("VOLUME") && std::count(path.begin(), path.end(), '/') == 2 &&
        path.find("/BOOK") != std::string::npos && path.find("/CHAPTER") != std::string::npos)
      ++deep;
  EXPECT_GE(deep, 300u);
}

// A book of 楔子 and three 回 with the 回 written twice the web-page way.
std::string small_book() {
  std::string s;
  for (const char* l :
       {"《青禾》", "", "楔子", "　　话说天下大势，分久必合，合久必分，周末七国分争，并入于秦。",
        "　　楚汉分争，又并入于汉。", "第一回 开端", "　　众人听了这一番话，都低下头来不言语。",
        "　　半晌才有人叹了一口气。", "第二回 入山", "　　次日天还没有亮，他便收拾了行李。",
        "　　一路上并没有遇见什么人。", "第三回 遇雨", "　　这一日风和日丽，街上行人来来往往。",
        "　　直到天黑才散了。"})
    s += G(l) + "\r\n";
  return s;
}

TEST(Auto, NamesTheNearestMarksAndWhereTheyCutOtherwise) {
  Book b("青禾.txt", small_book());
  const test::Cli o = b.run({"--auto"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("filefg: 按章节方案分割（目录 0，第1级 4，第2级 0，第3级 0"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("filefg: 最接近的特征标志：--mark1 '第%回' --mark2 '' --mark3 ''\n"),
            std::string::npos)
      << o.err;
  // 楔子 is a piece of the plan that no mark cuts.
  EXPECT_NE(o.err.find("用这些特征标志会切得不同：方案的 5 个文件中 1 个不会单独成文件，另会多切出 "
                       "0 个（如第 3 行）"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(b.tree().contains("楔子.txt"));
}

// What --headings refuses, each before anything is touched: the tree of an earlier run
// stays byte for byte, and no hidden folder is left.
TEST(Headings, BadPlanFilesTouchNothing) {
  const struct {
    const char* what;
    std::string plan;
    const char* says;  // a part of stderr
  } cases[] = {
      {"a line past the end", "6\t1\t第一回 开端\n99\t1\n",
       "方案.txt: 方案文件第 2 行的行号超出了书的末尾（书共 14 行）：99 1，什么也没有写"},
      {"a bad level", "6\t1\n9\t5\n",
       "方案.txt: 方案文件第 2 行的级别不是 1、2、3 或 C：9 5，什么也没有写"},
      {"an empty file", "", "方案文件中没有一行标题"},
      {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "这不是方案文件"},
      {"a row of prose", "6\t1\n这不是一行方案\n", "方案文件第 2 行不是“行号<Tab>级别<Tab>标题”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Book b("青禾.txt", small_book());
    ASSERT_EQ(b.run({"-q", "--mark1", "第%回"}).code, 0);
    const Tree before = b.tree();
    ASSERT_GT(before.size(), 1u);
    test::write_bytes(b.plan, c.plan);
    const test::Cli o = b.run({"--headings", b.plan.string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(b.tree(), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(b.dir.path()))
      ++entries;
    EXPECT_EQ(entries, 5u) << "the book, its tree, the plan, and the test's stdout and stderr";
  }
  // Without an earlier tree: no folder at all. A row past the end is only found once the
  // book is read, which happens beside the run; the run's tree is dropped then.
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "no plan file" : "a row past the end, no earlier tree");
    Book b("青禾.txt", small_book());
    if (!missing) test::write_bytes(b.plan, "6\t1\n9\t1\n99\t2\n");
    const test::Cli o =
        b.run({"--headings", missing ? (b.dir / "无.txt").string() : b.plan.string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find(missing ? "无.txt: 无法读取方案文件：" : "超出了书的末尾"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(b.output));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(b.dir.path()))
      ++entries;
    EXPECT_EQ(entries, missing ? 3u : 4u) << "the book, the plan, the test's stdout and stderr";
  }
  // The same for an e-book: the run made it whole, then the row past the end drops it.
  Book b("青禾.txt", small_book());
  test::write_bytes(b.plan, "6\t1\n9\t1\n99\t2\n");
  const test::Cli o = b.run({"--format", "epub", "--headings", b.plan.string()});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("超出了书的末尾"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(b.dir / "青禾.epub"));
  EXPECT_FALSE(std::filesystem::exists(b.output));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(b.dir.path()))
    ++entries;
  EXPECT_EQ(entries, 4u) << "no hidden e-book left";
}

TEST(Headings, APlanOfAnEditedBookWarnsAndSplitsAllTheSame) {
  Book b("青禾.txt", small_book());
  ASSERT_EQ(b.save_plan(), 0);
  std::string edited = small_book();
  edited.replace(edited.find(G("第二回 入山")), G("第二回 入山").size(), G("第二回 下山"));
  test::write_bytes(b.source, edited);
  const test::Cli o = b.run({"-q", "--headings", b.plan.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(
      o.err.find("第 7 行：书的第 9 行已不是“第二回 入山”（书改过了？），仍按方案在这一行分开"),
      std::string::npos)
      << o.err;
  EXPECT_TRUE(b.tree().contains("第002回 下山.txt"));
}

// A plan edited by hand: a row deleted, a level changed, a row added at the end.
TEST(Headings, AHandEditedPlan) {
  Book b("青禾.txt", small_book());
  test::write_bytes(b.plan, "# 手改的方案\n3\t1\t楔子\n6\t2\n12 2\n9\t1\t第二回 入山\n");
  const test::Cli o = b.run({"-q", "--headings", b.plan.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const Tree want = {
      {"《青禾》.txt", G("《青禾》\r\n\r\n")},
      {"楔子.txt", G("楔子\r\n　　话说天下大势，分久必合，合久必分，周末七国分争，并入于秦。\r\n　"
                     "　楚汉分争，又并入于汉。\r\n")},
      {"楔子/第001回 开端.txt",
       G("第一回 "
         "开端\r\n　　众人听了这一番话，都低下头来不言语。\r\n　　半晌才有人叹了一口气。\r\n")},
      {"第002回 入山.txt",
       G("第二回 "
         "入山\r\n　　次日天还没有亮，他便收拾了行李。\r\n　　一路上并没有遇见什么人。\r\n")},
      {"第002回 入山/第003回 遇雨.txt",
       G("第三回 遇雨\r\n　　这一日风和日丽，街上行人来来往往。\r\n　　直到天黑才散了。\r\n")},
  };
  EXPECT_EQ(b.tree(), want);
}

TEST(Headings, ListShowsTheContentsAndWritesNothing) {
  std::string bytes = G("书名\r\n目录\r\n第一章 甲\r\n第二章 乙\r\n");
  for (const char* l : {"第一章 甲", "正文一", "正文二", "第二章 乙", "正文三", "正文四"})
    bytes += G(l) + "\r\n";
  Book b("书.txt", bytes);
  test::write_bytes(b.plan, "2\tC\n5\t1\n8\t1\n");
  const test::Cli o = b.run({"--list", "--headings", b.plan.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "C\t1\t4\t目录.txt\n1\t5\t3\t第001章 甲.txt\n1\t8\t3\t第002章 乙.txt\n");
  const test::Cli j = b.run({"--list", "--json", "--headings", b.plan.string()});
  EXPECT_NE(j.out.find("\"path\": \"目录.txt\", \"first_text\": \"书名\", \"contents\": true}"),
            std::string::npos)
      << j.out;
  EXPECT_FALSE(std::filesystem::exists(b.output));
}

TEST(Headings, OptionsItRefuses) {
  Book b("书.txt", small_book());
  test::write_bytes(b.plan, "6\t1\n");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--headings", b.plan.string(), "--mark1", "第%回"}, "--headings 按方案文件分割，不能再给"},
      {{"--headings", b.plan.string(), "--auto"}, "只能用其中一个"},
      {{"--headings", b.plan.string(), "--suggest"}, "只能用其中一个"},
      {{"--headings="}, "--headings 缺少方案文件"},
  };
  for (const auto& r : refused) {
    const test::Cli o = b.run(r.args);
    EXPECT_EQ(o.code, 2) << r.says;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(b.output));
}

}  // namespace
}  // namespace filefg
