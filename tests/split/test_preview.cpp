// The preview names exactly the files the run then writes, with their lines, and touches
// nothing on disk, not even an output folder that already exists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "encoding/cp936.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "split/preview.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::G;
using test::TempDir;

// One book and its marks for a preview-against-run check; marks and lines are UTF-8 here and go
// through G before use, and an empty mark leaves that level unused.
struct PreviewCase {
  const char* what;
  std::vector<std::string> book;  // UTF-8 lines
  const char *mark1, *mark2, *mark3;
  bool numbering;
};

// Lets gtest name each instantiated case by its description rather than print the whole struct.
void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.what;
}

const PreviewCase kCases[] = {
    {"worked book, two levels", test::kWorkedBook, "第%卷", "第%章", "", false},
    {"worked book, rule list, numbered", test::kWorkedBook, "第%卷", "第%章", "第%部分//第%节//",
     true},
    {"names written twice get (2) and (3)",
     {"第一章 同名", "a", "b", "第二章 同名", "c", "d", "第一章 同名", "e", "f", "第一章 同名", "g",
      "h"},
     "第%章",
     "",
     "",
     false},
    {"three English levels",
     {"VOLUME I", "BOOK FIRST", "CHAPTER I", "a", "b", "CHAPTER II", "c", "d", "BOOK SECOND",
      "CHAPTER I", "e", "f", "VOLUME II", "x", "y"},
     "VOLUME %",
     "BOOK %",
     "CHAPTER %//",
     false},
    {"no heading: one piece", {"只有", "正文。"}, "第%卷", "第%章", "", false},
    {"empty and unusual names",
     {"////", "第一卷", "a", "b", "第二卷 a/b\\c*d", "c", "d"},
     "第%卷",
     "",
     "",
     false},
};

class PreviewAgainstRun : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewAgainstRun, NamesExactlyTheFilesWritten) {
  const PreviewCase& c = GetParam();
  TempDir dir;
  const auto source = dir / "书.txt";
  test::write_bytes(source, test::crlf(c.book));
  RunInputs in;
  in.source = source;
  in.mark1 = G(c.mark1);
  in.mark2 = G(c.mark2);
  in.mark3 = G(c.mark3);
  // The same inputs feed both preview_split and run_split below, so any difference in names or
  // line counts comes from the two code paths alone.
  in.reset_mode = ResetMode::create_at_once;

  // An output folder from an earlier run stays as it is.
  const auto out = output_folder_for(source);
  std::filesystem::create_directories(out);
  test::write_bytes(out / "old.txt", "old");
  // The snapshot covers the whole temporary folder, source and old output included, so any file
  // the preview adds, changes or removes shows up as a difference.
  const auto before = test::read_tree(dir.path());

  const PreviewResult preview = preview_split(in, c.numbering);
  ASSERT_EQ(preview.status, RunStatus::done);
  EXPECT_EQ(test::read_tree(dir.path()), before);

  // The run takes numbering from its host, while the preview takes it as an argument; both get the
  // case's value.
  test::RecordingHost host;
  host.number = c.numbering;
  const RunResult run = run_split(in, host);
  ASSERT_EQ(run.status, RunStatus::done);
  const auto written = test::read_tree(out);

  // Used only as a set, to catch a path the preview lists twice.
  std::map<std::string, std::string> listed;
  for (const PreviewPiece& p : preview.pieces) {
    const std::string path = shown_utf8(p.path);
    EXPECT_TRUE(listed.emplace(path, "").second) << "listed twice: " << path;
    const auto file = written.find(path);
    ASSERT_NE(file, written.end()) << "listed, not written: " << path;
    // The file holds line_count lines, each ended by CR LF, the first being first_text.
    std::size_t breaks = 0;
    // Counts CR LF pairs; stopping at k + 1 keeps the pair check inside the string, and an empty
    // file counts zero.
    for (std::size_t k = 0; k + 1 < file->second.size(); ++k)
      breaks += file->second[k] == '\r' && file->second[k + 1] == '\n';
    EXPECT_EQ(breaks, p.line_count) << path;
    // A piece of zero lines has no first line to compare.
    if (p.line_count) {
      EXPECT_TRUE(file->second.starts_with(p.first_text + "\r\n")) << path;
    }
  }
  // Every listed path was found among the written files, so equal sizes also mean every written
  // file was listed.
  EXPECT_EQ(listed.size(), written.size());
  EXPECT_EQ(preview.pieces.size(), run.pieces_written);
}

INSTANTIATE_TEST_SUITE_P(Books, PreviewAgainstRun, ::testing::ValuesIn(kCases));

TEST(Preview, LevelsLinesAndPreamble) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, test::crlf(test::kWorkedBook));
  RunInputs in;
  in.source = source;
  in.mark1 = G("第%卷");
  in.mark2 = G("第%章");
  in.mark3 = G("第%部分//第%节//");
  const PreviewResult r = preview_split(in, false);
  ASSERT_EQ(r.status, RunStatus::done);
  // With three levels the worked book gives a preamble piece and three heading pieces.
  ASSERT_EQ(r.pieces.size(), 4u);
  struct Want {
    bool preamble;
    int level;
    std::size_t first, count;
    const char* path;
  };
  const Want want[] = {{true, 0, 1, 2, "演义.txt"},
                       {false, 2, 4, 4, "第一卷 天下/第一章 开端.txt"},
                       {false, 3, 8, 5, "第一卷 天下/第一章 开端/第二节 经过.txt"},
                       {false, 2, 13, 3, "第一卷 天下/第二章 结局.txt"}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(r.pieces[k].preamble, want[k].preamble) << k;
    EXPECT_EQ(r.pieces[k].level, want[k].level) << k;
    EXPECT_EQ(r.pieces[k].first_line, want[k].first) << k;
    EXPECT_EQ(r.pieces[k].line_count, want[k].count) << k;
    EXPECT_EQ(r.pieces[k].path, G(want[k].path)) << k;
  }
  EXPECT_EQ(r.book_lines, test::kWorkedBook.size());
}

TEST(Preview, EarlyEndsWriteNothing) {
  TempDir dir;
  RunInputs in;
  in.source = dir / "none.txt";
  in.mark1 = G("第%卷");
  // A missing source is reported as source_missing.
  EXPECT_EQ(preview_split(in, false).status, RunStatus::source_missing);
  test::write_bytes(dir / "b.txt", "x\r\n");
  in.source = dir / "b.txt";
  // Clearing mark1 with the source now present makes the mark check the one that ends the run.
  in.mark1.clear();
  const PreviewResult r = preview_split(in, false);
  EXPECT_EQ(r.status, RunStatus::mark1_empty);
  EXPECT_EQ(r.message, G("特征标志1不能为空!"));
  // Only b.txt remains, so neither early end created an output folder or any other file.
  EXPECT_EQ(test::read_tree(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace filefg
