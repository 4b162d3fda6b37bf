// Plan files: the rows --plan prints read back as a user may have edited and saved them,
// every kind of bad file refused with the line at fault, a line's text held against its
// book, and a written plan read back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.hpp"
#include "hosts.hpp"
#include "plan/heading_plan.hpp"
#include "plan/plan_file.hpp"
#include "platform/fs.hpp"

namespace filefg {
namespace {

using test::G;

// One expected row as a test writes it: the line number counted from 1 as the file shows it, so
// the parser's 0-based line must equal it minus one.
struct Row {
  std::size_t line;  // from 1, as the file counts
  int level;
  const char* text;  // UTF-8
};

// A plan file that must parse, the bytes as they would lie on disk, and the rows it must yield in
// book order.
struct GoodCase {
  const char* what;
  std::string bytes;
  std::vector<Row> rows;
};

// Lets gtest name a failing case by its label instead of dumping the bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.what;
}

// Widens each byte to a little-endian 16-bit unit after the FF FE mark, so "9\t2" becomes FF FE 39
// 00 09 00 32 00; it only holds for ASCII input.
std::string utf16le(const std::string& ascii_and_bom) {
  std::string out = "\xFF\xFE";
  for (char c : ascii_and_bom) {
    out += c;
    out += '\0';
  }
  return out;
}

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

// Whatever the file's encoding, each row's text must equal the case text passed through G.
TEST_P(GoodFiles, ReadAsRows) {
  const GoodCase& c = GetParam();
  const PlanFile f = parse_plan_file(c.bytes);
  // On failure the parser's own message is printed, turned to UTF-8 so the log is readable.
  ASSERT_EQ(f.error, PlanFileError::none) << shown_utf8(plan_file_message(f));
  ASSERT_EQ(f.rows.size(), c.rows.size());
  for (std::size_t k = 0; k < c.rows.size(); ++k) {
    EXPECT_EQ(f.rows[k].line, c.rows[k].line - 1) << k;
    EXPECT_EQ(f.rows[k].level, c.rows[k].level) << k;
    EXPECT_EQ(f.rows[k].text, G(c.rows[k].text)) << k;
  }
}

// Together these cases show the parser skips lines starting with "#" even when indented, takes
// runs of blanks, tabs or full-width blanks as separators, reads C or c as the contents level,
// sorts rows by line, and keeps one of two identical rows.
const GoodCase kGood[] = {
    {"as --plan prints it, comments and all",
     "# 书：b.txt\n# 编码：GBK\n# 行数：40\n# 标题：目录 1，第1级 2，第2级 0，第3级 0\n"
     "2\tC\t目录\n8\t1\t楔子\n10\t1\t第一回 开端\n",
     {{2, kContentsLevel, "目录"}, {8, 1, "楔子"}, {10, 1, "第一回 开端"}}},
    {"CR LF, blank lines, indented comments, no text",
     "\r\n  # a note\r\n3\t2\r\n\r\n5\t3\r\n",
     {{3, 2, ""}, {5, 3, ""}}},
    {"blanks for tabs, a lower-case c, a text with blanks inside",
     "4 c  目录\n7   1   第一章　 天下 大势\n",
     {{4, kContentsLevel, "目录"}, {7, 1, "第一章　 天下 大势"}}},
    {"rows added at the end come back in book order",
     "10\t1\t第二章\n2\t1\t第一章\n6\t2\t第一节\n",
     {{2, 1, "第一章"}, {6, 2, "第一节"}, {10, 1, "第二章"}}},
    {"the same row twice counts once", "3\t1\t甲\n3\t1\t甲\n", {{3, 1, "甲"}}},
    {"a row twice among others, out of order",
     "9\t2\t丙\n3\t1\t甲\n5\t1\t乙\n3\t1\t甲\n",
     {{3, 1, "甲"}, {5, 1, "乙"}, {9, 2, "丙"}}},
    {"full-width digits and level, a full-width blank between",
     "１２\t２\t第一节\n３４　Ｃ　目录\n",
     {{12, 2, "第一节"}, {34, kContentsLevel, "目录"}}},
    {"UTF-8 with a byte-order mark",
     "\xEF\xBB\xBF"
     "5\t1\t序\n",
     {{5, 1, "序"}}},
    {"UTF-16 with its mark, as Notepad saves it", utf16le("9\t2\r\n"), {{9, 2, ""}}},
    {"GBK, as an editor in a Chinese Windows saves it",
     G("5\t1\t楔子\n6\t1\t第一回\n"),
     {{5, 1, "楔子"}, {6, 1, "第一回"}}},
};

INSTANTIATE_TEST_SUITE_P(Rows, GoodFiles, ::testing::ValuesIn(kGood));

// A plan file that must be refused: the error kind, the file line it blames (0 when no line is to
// blame, as for an empty file) and a piece of the message.
struct BadCase {
  const char* what;
  std::string bytes;
  PlanFileError error;
  std::size_t line;     // the plan file's line named
  const char* message;  // a part of the message, UTF-8
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.what;
}

class BadFiles : public ::testing::TestWithParam<BadCase> {};

// A refused file yields no rows at all, not the rows before the fault.
TEST_P(BadFiles, AreRefusedWithTheLineAtFault) {
  const BadCase& c = GetParam();
  const PlanFile f = parse_plan_file(c.bytes);
  EXPECT_EQ(f.error, c.error);
  EXPECT_EQ(f.error_line, c.line);
  EXPECT_TRUE(f.rows.empty());
  const std::string message = shown_utf8(plan_file_message(f));
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
}

// A zero byte makes the file binary on the line it sits in, which is why UTF-16 without its mark
// is refused rather than read; a level other than 1, 2, 3 or C, a line number of 0 or one too
// large for any book, and the same line given two levels are each refused at their row.
const BadCase kBad[] = {
    {"no byte at all", "", PlanFileError::empty, 0, "没有一行标题"},
    {"only comments and blanks", "# 书：b.txt\n\n   \n", PlanFileError::empty, 0, "没有一行标题"},
    {"a zero byte: a binary file",
     std::string("3\t1\n\x7F"
                 "ELF\0\0\x01",
                 11),
     PlanFileError::binary, 2, "不是方案文件"},
    {"an escape byte", "3\t1\t\x1B[2J\n", PlanFileError::binary, 1, "不是方案文件"},
    {"UTF-16 without its mark", std::string("3\0\t\0001\0", 6), PlanFileError::binary, 1,
     "不是方案文件"},
    {"a line of prose", "3\t1\n这是一行字\n", PlanFileError::bad_row, 2, "第 2 行不是"},
    {"a number with nothing after it", "3\t1\n17\n", PlanFileError::bad_row, 2, "第 2 行不是"},
    {"a number glued to its level", "31\n", PlanFileError::bad_row, 1, "第 1 行不是"},
    {"line 0", "0\t1\t甲\n", PlanFileError::bad_line, 1, "行号不对"},
    {"a line number no book has", "123456789012345678901234\t1\n", PlanFileError::bad_line, 1,
     "行号不对"},
    {"level 4", "3\t1\n5\t4\t甲\n", PlanFileError::bad_level, 2, "级别不是 1、2、3 或 C"},
    {"level 0", "5\t0\n", PlanFileError::bad_level, 1, "级别不是"},
    {"a word for a level", "5\tchapter\t甲\n", PlanFileError::bad_level, 1, "级别不是"},
    {"one line at two levels", "5\t1\t甲\n7\t2\n5\t2\t甲\n", PlanFileError::repeated, 3,
     "另一个级别"},
};

INSTANTIATE_TEST_SUITE_P(Errors, BadFiles, ::testing::ValuesIn(kBad));

TEST(PlanFileText, WrittenRowsReadBackAsTheyWere) {
  const std::vector<PlanFileRow> rows = {
      {1, kContentsLevel, G("目　录"), 0},
      {7, 1, G("　　第一回\t宴桃园\x1b[2J豪杰三结义"), 0},
      {20, 2, G("BOOK ONE: 1805"), 0},
      {31, 3, "", 0},
  };
  // The header is written as "#" lines, then a line of counts per level taken from the rows, then
  // one "#" line per note.
  PlanFileHeader header;
  header.book = "书.txt";
  header.encoding = "GBK";
  header.book_lines = 40;
  header.notes = {"一行说明"};
  const std::string text = plan_file_text(rows, header);
  EXPECT_TRUE(
      text.starts_with("# 书：书.txt\n# 编码：GBK\n# 行数：40\n"
                       "# 标题：目录 1，第1级 1，第2级 1，第3级 1\n# 一行说明\n"))
      << text;
  // Controls become blanks: each row one line, nothing a terminal would obey.
  EXPECT_NE(text.find("8\t1\t　　第一回 宴桃园 [2J豪杰三结义\n"), std::string::npos) << text;
  // The tab and the escape byte each became one ordinary space, so no control byte reaches the
  // file.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("32\t3\n"), std::string::npos) << text;

  // The written text must parse cleanly; its row texts are held with line_matches_row, not
  // compared byte for byte, since controls were replaced.
  const PlanFile back = parse_plan_file(text);
  ASSERT_EQ(back.error, PlanFileError::none);
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(back.rows[k].line, rows[k].line);
    EXPECT_EQ(back.rows[k].level, rows[k].level);
    EXPECT_TRUE(line_matches_row(rows[k].text, back.rows[k].text)) << k;
  }
}

// A row's text matches a book line when, blanks at either end aside and controls read as blanks,
// the line begins with it; an empty row text matches any line, but an empty line does not match a
// row with text.
TEST(PlanFileText, LineMatchesRow) {
  const struct {
    const char* line;
    const char* text;
    bool same;
  } cases[] = {
      {"第一回 开端", "第一回 开端", true},
      {"　　第一回　开端  ", "第一回 开端", true},         // blanks of any kind aside
      {"第一回\t\x1b[2J开端", "第一回  [2J开端", true},    // controls written as blanks
      {"第一回 开端，一段很长的话", "第一回 开端", true},  // a text cut short
      {"第一回 开端", "第一回 开端，一段很长的话", false},
      {"第二回 入山", "第一回 开端", false},
      {"", "第一回", false},
      {"第一回", "", true},  // no text: nothing to hold against
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_matches_row(G(c.line), G(c.text)), c.same) << c.line << " / " << c.text;
}

// A plan file held against its book: every row's line there, or the first row past the
// end; the rows whose text the book no longer has.
TEST(PlanCheck, RowsPastTheEndAndRowsTheBookNoLongerHas) {
  // A five-line book with CR LF endings; the check counts its lines as 5.
  test::TempDir dir;
  const auto book = dir / "b.txt";
  test::write_bytes(book, G("书\r\n第一回 开端\r\n正文\r\n第二回 入山\r\n正文\r\n"));
  const struct {
    const char* plan;
    // The index into the plan's rows of the first row whose line is past the book's end; a default
    // PlanCheck holds the value for none.
    std::size_t past_end;  // npos: none
    std::vector<std::size_t> changed;
  } cases[] = {
      {"2\t1\t第一回 开端\n4\t1\t第二回 入山\n", PlanCheck{}.past_end, {}},
      {"2\t1\t第一回 开端\n4\t1\t第三回 下山\n", PlanCheck{}.past_end, {1}},
      {"2\t1\n5\t1\n6\t1\n9\t1\n", 2, {}},
  };
  for (const auto& c : cases) {
    const PlanFile f = parse_plan_file(G(c.plan));
    ASSERT_EQ(f.error, PlanFileError::none);
    const PlanCheck check = check_plan_file(f, book, native_fs());
    ASSERT_EQ(check.status, RunStatus::done);
    EXPECT_EQ(check.book_lines, 5u);
    EXPECT_EQ(check.past_end, c.past_end) << c.plan;
    EXPECT_EQ(check.changed, c.changed) << c.plan;
  }
  // A book that cannot be found gives a status of its own with a message, not a check of zero
  // lines.
  const PlanCheck missing = check_plan_file(parse_plan_file("1\t1\n"), dir / "无.txt", native_fs());
  EXPECT_EQ(missing.status, RunStatus::source_missing);
  EXPECT_FALSE(missing.message.empty());
}

// The check fed by the run: body lines from any first line on, and again from an earlier
// line when the run reads its book anew; what it says must be what reading the book says.
TEST(PlanCheck, FedLineByLineAsTheRunReads) {
  const std::vector<std::string> book = {"书", "第一回 开端", "正文", "第二回 入山", "正文"};
  const PlanFile f = parse_plan_file(G("1\t1\t楔子\n2\t1\t第一回 开端\n4\t1\t第三回 下山\n7\t1\n"));
  ASSERT_EQ(f.error, PlanFileError::none);
  const struct {
    const char* what;
    std::vector<std::size_t> fed;  // line indices, in the order handed
    std::size_t lines, past_end;
    std::vector<std::size_t> changed;
  } cases[] = {
      {"the whole book", {0, 1, 2, 3, 4}, 5, 3, {0, 2}},
      {"the body after a preamble of one line: its row is not held", {1, 2, 3, 4}, 5, 3, {2}},
      {"read anew after two lines", {0, 1, 2, 0, 1, 2, 3, 4}, 5, 3, {0, 2}},
      {"a book that ends early", {0, 1, 2}, 3, 2, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh checker has seen no line, so any() is false until the first line is fed.
    PlanFileChecker checker(f.rows);
    EXPECT_FALSE(checker.any());
    // Lines may arrive starting after a preamble or go back to an earlier line; a row whose line
    // is never fed is not held, and a line fed twice counts once, so the results match those of
    // reading the whole book.
    for (const std::size_t i : c.fed) checker.line(i, G(book[i]));
    EXPECT_TRUE(checker.any());
    const PlanCheck check = checker.result();
    EXPECT_EQ(check.book_lines, c.lines);
    EXPECT_EQ(check.past_end, c.past_end);
    EXPECT_EQ(check.changed, c.changed);
  }
}

// A missing plan file gives the unreadable error, and its message has a fixed first line followed
// by the reason.
TEST(PlanFileRead, AFileThatCannotBeReadSaysWhy) {
  test::TempDir dir;
  const PlanFile f = read_plan_file(dir / "没有.plan", native_fs());
  EXPECT_EQ(f.error, PlanFileError::unreadable);
  const std::string message = shown_utf8(plan_file_message(f));
  EXPECT_TRUE(message.starts_with("无法读取方案文件\n")) << message;
  EXPECT_GT(message.size(), std::string("无法读取方案文件\n").size());
}

}  // namespace
}  // namespace filefg
