// Inputs the fuzz targets found, kept so the faults they showed stay fixed.
#include <gtest/gtest.h>

#include <string>

#include "gbk.hpp"
#include "split/names.hpp"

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

}  // namespace
}  // namespace filefg
