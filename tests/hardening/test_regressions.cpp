// Inputs the fuzz targets found, kept so the faults they showed stay fixed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "faults.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "split/names.hpp"
#include "split/run.hpp"

namespace filefg {
namespace {

using test::G;

// fuzz_names: under clang the cuts of filetoright did nothing at all, so "?", "." and ","
// stayed in names (each cut read the text after it had been moved away). The first input
// is the fuzzer's own, 0xA3BF being the full-width question mark.
TEST(FuzzRegression, FiletorightCutsBeforeQuestionMarkDotAndComma) {
  const struct {
    std::string line, name;
  } cases[] = {
      {"\xA3\xBF\xCE\xCA\xBA\xC5\xA3\xBF\xB1\xEA\xCC\xE2?\xBA\xF3", G("问号标题")},
      {G("第四章 归途. 上"), G("第四章 归途")},
      {G("第五章 前,后"), G("第五章 前")},
      {G("第六章 问?答"), G("第六章 问")},
      {G("第七章 甲。乙"), G("第七章 甲")},
  };
  for (const auto& c : cases) EXPECT_EQ(filetoright(c.line), c.name) << c.line;
}

// What the same fault did to a whole run: a volume heading that reads ".." named a folder
// "..", so the chapter below it went beside the output folder, here over the book itself.
TEST(FuzzRegression, DotDotVolumeStaysInsideTheOutputFolder) {
  test::TempDir dir;
  const auto source = dir / "book.txt";
  const std::string book = "Title\r\n////\r\n..\r\nbook\r\nline one\r\nline two\r\n";
  test::write_bytes(source, book);
  RunInputs in;
  in.source = source;
  in.mark1 = "..";
  in.mark2 = "book%";
  in.reset_mode = ResetMode::create_at_once;
  test::RecordingHost host;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(test::read_bytes(source), book) << "the book was overwritten";
  EXPECT_TRUE(test::strays(dir.path(), r.output_folder, {source}).empty());
  const std::map<std::string, std::string> want = {
      {"Title.txt", "Title\r\n"}, {"book.txt", "..\r\nbook\r\nline one\r\nline two\r\n"}};
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

}  // namespace
}  // namespace filefg
