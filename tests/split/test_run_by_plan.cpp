// Runs whose headings are given line by line (a heading plan's rows) instead of found by
// marks, and the folder rule both kinds of run share: a volume or chapter folder whose name
// another heading took first gets " (2)", so the chapters of two volumes never mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/preview.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::crlf;
using test::G;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;
using Tree = std::map<std::string, std::string>;

struct PlanCase {
  const char* what;
  std::vector<std::string> book;  // UTF-8 lines
  PlanRows rows;                  // empty: split by the window's marks instead
  bool numbering;
  Tree tree;  // UTF-8 paths below the output folder, GBK contents
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.what;
}

class RunByPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RunByPlan, WritesTheTree) {
  const PlanCase& c = GetParam();
  TempDir dir;
  const auto source = dir / "b.txt";
  test::write_bytes(source, crlf(c.book));
  RunInputs in = run_inputs(source);
  if (!c.rows.empty()) {
    // The marks would find other headings: by plan they are not used.
    in.mark1 = G("第%章");
    in.mark2 = G("%");
    in.plan = std::make_shared<const PlanRows>(c.rows);
  }
  RecordingHost host;
  host.number = c.numbering;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(r.output_folder), c.tree);

  // The preview names the same pieces, the contents as level 0.
  const PreviewResult p = preview_split(in, c.numbering);
  ASSERT_EQ(p.status, RunStatus::done);
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : c.tree) paths.push_back(G(path));
  std::size_t contents = 0;
  for (const PreviewPiece& piece : p.pieces) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), piece.path), paths.end()) << piece.first_line;
    if (piece.contents) {
      ++contents;
      EXPECT_EQ(piece.level, 0);
      EXPECT_EQ(piece.path, G("目录.txt"));
    }
  }
  EXPECT_EQ(contents, c.tree.contains("目录.txt") ? 1u : 0u);
}

const PlanCase kPlanCases[] = {
    {"volumes and chapters, and a contents page on top that changes no volume",
     {"书名", "目录", "卷一 春", "卷二 秋", "卷一 春", "甲章", "a", "b", "乙章", "c", "d",
      "卷二 秋", "丙章", "e", "f"},
     {{1, kContentsRow}, {4, 1}, {5, 2}, {8, 2}, {11, 1}, {12, 2}},
     false,
     {{"目录.txt", crlf({"书名", "目录", "卷一 春", "卷二 秋"})},
      {"卷一 春/甲章.txt", crlf({"卷一 春", "甲章", "a", "b"})},
      {"卷一 春/乙章.txt", crlf({"乙章", "c", "d"})},
      {"卷二 秋/丙章.txt", crlf({"卷二 秋", "丙章", "e", "f"})}}},
    {"a contents page inside a volume leaves the chapters after it in that volume",
     {"卷一 春", "x", "y", "目录", "甲章", "乙章", "甲章", "a", "b"},
     {{0, 1}, {3, kContentsRow}, {6, 2}},
     false,
     {{"卷一 春.txt", crlf({"卷一 春", "x", "y"})},
      {"目录.txt", crlf({"目录", "甲章", "乙章"})},
      {"卷一 春/甲章.txt", crlf({"甲章", "a", "b"})}}},
    {"levels are the rows', not the marks': a line the marks would take is text",
     {"第一章 书", "楔子", "a", "b", "第一章 起", "c", "第二章 中", "d", "e", "尾声", "f", "g"},
     {{1, 1}, {4, 1}, {9, 1}},
     false,
     {{"楔子.txt", crlf({"第一章 书", "楔子", "a", "b"})},
      {"第一章 起.txt", crlf({"第一章 起", "c", "第二章 中", "d", "e"})},
      {"尾声.txt", crlf({"尾声", "f", "g"})}}},
    {"level 3 under a chapter, numbered names, and a chapter before any volume at the top",
     {"第一章 序", "a", "b", "第一卷 天", "第二章 地", "第三节 人", "c", "d", "第四节 和", "e",
      "f"},
     {{0, 2}, {3, 1}, {4, 2}, {5, 3}, {8, 3}},
     true,
     {{"第001章 序.txt", crlf({"第一章 序", "a", "b"})},
      {"第001卷 天/第002章 地/第003节 人.txt",
       crlf({"第一卷 天", "第二章 地", "第三节 人", "c", "d"})},
      {"第001卷 天/第002章 地/第004节 和.txt", crlf({"第四节 和", "e", "f"})}}},
    {"rows in the preamble or past the end take no line",
     {"书名", "第一章 假", "////", "第一章 真", "a", "b"},
     {{1, 1}, {3, 1}, {99, 1}},
     false,
     {{"书名.txt", crlf({"书名", "第一章 假"})}, {"第一章 真.txt", crlf({"第一章 真", "a", "b"})}}},
    {"two volumes of one name by marks: the second volume's folder gets (2)",
     {"第一卷 通则", "第一章 甲", "a", "b", "第二章 乙", "c", "d", "第一卷 通则", "第一章 甲", "e",
      "f"},
     {},
     false,
     {{"第一卷 通则/第一章 甲.txt", crlf({"第一卷 通则", "第一章 甲", "a", "b"})},
      {"第一卷 通则/第二章 乙.txt", crlf({"第二章 乙", "c", "d"})},
      {"第一卷 通则 (2)/第一章 甲.txt", crlf({"第一卷 通则", "第一章 甲", "e", "f"})}}},
    {"two chapters of one name in one volume by plan: their sections stay apart",
     {"卷 上", "章 同", "节 一", "a", "b", "章 同", "节 一", "c", "d", "卷 下", "章 同", "节 一",
      "e", "f"},
     {{0, 1}, {1, 2}, {2, 3}, {5, 2}, {6, 3}, {9, 1}, {10, 2}, {11, 3}},
     false,
     {{"卷 上/章 同/节 一.txt", crlf({"卷 上", "章 同", "节 一", "a", "b"})},
      {"卷 上/章 同 (2)/节 一.txt", crlf({"章 同", "节 一", "c", "d"})},
      {"卷 下/章 同/节 一.txt", crlf({"卷 下", "章 同", "节 一", "e", "f"})}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunByPlan, ::testing::ValuesIn(kPlanCases));

// A volume file and its folder agree: the second volume of a name is "name (2).txt" beside
// the folder "name (2)".
TEST(RunByPlan, AVolumeFileAndItsFolderTakeTheSameNumber) {
  TempDir dir;
  const auto source = dir / "b.txt";
  test::write_bytes(
      source, crlf({"卷 同", "x", "y", "章 甲", "a", "b", "卷 同", "z", "w", "章 乙", "c", "d"}));
  RunInputs in = run_inputs(source);
  in.plan = std::make_shared<const PlanRows>(PlanRows{{0, 1}, {3, 2}, {6, 1}, {9, 2}});
  RecordingHost host;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  const Tree want = {{"卷 同.txt", crlf({"卷 同", "x", "y"})},
                     {"卷 同/章 甲.txt", crlf({"章 甲", "a", "b"})},
                     {"卷 同 (2).txt", crlf({"卷 同", "z", "w"})},
                     {"卷 同 (2)/章 乙.txt", crlf({"章 乙", "c", "d"})}};
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

}  // namespace
}  // namespace filefg
