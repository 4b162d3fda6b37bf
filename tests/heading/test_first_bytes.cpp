// The first-byte sets of patterns and rule lists: a line turned away by its first byte
// must be one that no mark would have matched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gbk.hpp"
#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using test::G;

TEST(FirstBytes, KnownPatterns) {
  const struct {
    std::string pattern;
    std::string in, out;  // bytes that must and must not be in the set
  } cases[] = {
      {G("第%卷"), "\xB5", "\xB6\xA1 a"},
      {"Chapter %", "cC", "hH "},
      {"%x", "\x01\xB5z", ""},  // a leading wildcard lets any byte start the line
      {"", "", "a\xB5"},        // never matches
      {"%", "", "a"},           // wildcards only: never matches
  };
  for (const auto& c : cases) {
    FirstBytes set;
    Pattern(c.pattern).add_first_bytes(set);
    for (unsigned char b : c.in) EXPECT_TRUE(set[b]) << c.pattern << " " << int(b);
    for (unsigned char b : c.out) EXPECT_FALSE(set[b]) << c.pattern << " " << int(b);
  }
  FirstBytes rules;
  RuleList(G("第%部分//目%录//")).add_first_bytes(rules);
  EXPECT_TRUE(rules[0xB5]);
  EXPECT_TRUE(rules[0xC4]);
  EXPECT_EQ(rules.count(), 2u);
  FirstBytes numbers;
  RuleList(G("阿拉伯数字、//")).add_first_bytes(numbers);
  EXPECT_TRUE(numbers.all());
}

TEST(FirstBytes, NoMatchOutsideTheSet) {
  std::mt19937 rng(777);
  const std::string pieces[] = {
      G("第"), G("章"), G("卷"), G("节"),   G("目"),         G("录"),       "%",     "?", "a",
      "A",     " ",     "//",    G("部分"), G("阿拉伯数字"), G("汉字数字"), G("、"), "1", G("一")};
  auto random_text = [&](int n) {
    std::string s;
    for (int i = rng() % n; i >= 0; --i) s += pieces[rng() % std::size(pieces)];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = random_text(5), line = random_text(6);
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    FirstBytes p, r;
    Pattern(pattern).add_first_bytes(p);
    RuleList(pattern).add_first_bytes(r);
    const auto first = static_cast<unsigned char>(t[0]);
    if (markmatch(pattern, t) == 1) {
      ASSERT_TRUE(p[first]) << pattern << " | " << line;
    }
    if (mark3match(pattern, t) == 1) {
      ASSERT_TRUE(r[first]) << pattern << " | " << line;
    }
  }
}

}  // namespace
}  // namespace filefg
