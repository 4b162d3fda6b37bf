// repl_substr and filetoright: the replace-all's pass rules and the cleaning of headings.
#include <gtest/gtest.h>

#include <random>

#include "gbk.hpp"
#include "split/names.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using test::G;

struct ReplCase {
  const char* what;
  std::string target, replacement, text, expected;
};

TEST(ReplSubstr, Table) {
  const ReplCase cases[] = {
      {"empty text gives empty", "a", "b", "", ""},
      {"empty target leaves the text", "", "x", "abc", "abc"},
      {"a pass that joins a new occurrence needs a second pass", "ab", "", "aabb", ""},
      {"a replacement holding its target makes one pass only", "a", "aa", "a", "aa"},
      {"ASCII case is ignored", "X", "y", "x", "y"},
      {"the replacement keeps its case", "b", "QQ", "aBc", "aQQc"},
      {"occurrences do not overlap", "aa", "b", "aaa", "ba"},
      {"at most eight passes", "ab", "", "aaaaaaaaabbbbbbbbb", "ab"},
      {"passes repeat while the text holds the target", "ab", "a", "abb", "a"},
      {"no occurrence changes nothing", "z", "y", "abc", "abc"},
      {"a target on a second byte is not found", "\x41", "!", "\x81\x41\x41", "\x81\x41!"},
      {"lower-casing folds trail bytes too", "\x81\x61", "#", "\x81\x41", "#"},
      {"full-width blanks removed", G("　"), "", G("第一　章　"), G("第一章")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(repl_substr(c.target, c.replacement, c.text), c.expected) << c.what;
}

TEST(ReplSubstr, LongTextIsLinear) {
  // One pass over a long text: no occurrence is searched for from the start again.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "a?";
  const std::string out = repl_substr("?", " ", text);
  ASSERT_EQ(out.size(), text.size());
  EXPECT_EQ(out.find('?'), std::string::npos);
}

struct CleanCase {
  const char* what;
  std::string line, expected;
};

TEST(Filetoright, Table) {
  const CleanCase cases[] = {
      {"full-width blanks, then cut at the comma", G("　第三章　风起，云涌。下"),
       G("第三章风起，云涌")},
      {"cut before the first full stop", G("第四章 归途. 上"), G("第四章 归途")},
      {"cut before ?", "abc?def", "abc"},
      {"cut before ,", "ab,cd", "ab"},
      {"full-width question mark removed", G("第一章？开始"), G("第一章开始")},
      {"trimmed after the cuts", "  name  .txt", "name"},
      {"tab * / \\ removed", "a\tb*c/d\\e", "abcde"},
      {"a trail byte 5C stays whole",
       "\x95\x5C"
       "a",
       "\x95\x5C"
       "a"},
      {"a slash after a lone lead byte is removed", "\x81/x", "\x81x"},
      {"only the start mark cleans to empty", "////", ""},
      {"other full-width punctuation stays", G("第一章：开始｜结束"), G("第一章：开始｜结束")},
      {"empty stays empty", "", ""},
      {"dots can never survive, so no name is . or ..", "..", ""},
      {"a four-byte character is kept whole", " \x95\x32\x82\x36 a ", "\x95\x32\x82\x36 a"},
      {"cut before ? behind a four-byte character", "\x95\x32\x82\x36?b", "\x95\x32\x82\x36"},
      {"its digits are no cut marks", "\x94\x39\xFC\x36.x", "\x94\x39\xFC\x36"},
  };
  for (const auto& c : cases) EXPECT_EQ(filetoright(c.line), c.expected) << c.what;
}

// The cleaning step by step over the whole line, as the rules state it; filetoright cuts
// the line short first and must give the same names.
std::string filetoright_reference(std::string_view line) {
  std::string s = repl_substr("\xA1\xA1", "", line);
  s = repl_substr("\xA3\xBF", "", s);
  s = std::string(trim(s));
  for (const char* mark : {"?", ".", ","})
    if (std::size_t p = find_plain(s, mark)) s.resize(p - 1);
  if (std::size_t p = find_char(s, "\xA1\xA3")) s.resize(p - 1);
  s = std::string(trim(s));
  for (const char* mark : {"\t", "*", "/", "\\"}) s = repl_substr(mark, "", s);
  return s;
}

TEST(Filetoright, SameNamesAsTheStepByStepCleaning) {
  std::mt19937 rng(4242);
  const char alphabet[] = {'\xA1', '\xA3', '\xBF', '\xB5', '\xDA', '?', '.',    ',',
                           ' ',    '\t',   '/',    '\\',   '*',    'a', '\x81', '\x01'};
  for (int i = 0; i < 50000; ++i) {
    std::string line(rng() % 14, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof alphabet];
    ASSERT_EQ(filetoright(line), filetoright_reference(line)) << ::testing::PrintToString(line);
  }
}

// A title keeps only the bytes that can reach its name, with every "?" a blank: the name
// of those bytes must be the name of the whole line.
TEST(Filetoright, NameReachKeepsTheName) {
  auto blanked = [](std::string_view l) {
    std::string s(l);
    for (char& c : s)
      if (c == '?') c = ' ';
    return s;
  };
  std::mt19937 rng(977);
  const char alphabet[] = {'\xA1', '\xA3', '\xBF', '\xB5', '\xDA', '?', '.',    ',',
                           ' ',    '\t',   '/',    '\\',   '*',    'a', '\x81', '\x01'};
  for (int i = 0; i < 50000; ++i) {
    std::string line(rng() % 14, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof alphabet];
    const std::string whole = blanked(line);
    const std::string kept = blanked(std::string_view(line).substr(0, name_reach(line)));
    ASSERT_EQ(filetoright(kept), filetoright(whole)) << ::testing::PrintToString(line);
  }
  // "?" is no cut: it becomes a blank and what follows it still counts.
  EXPECT_EQ(name_reach("a?b.c"), 3u);
  EXPECT_EQ(name_reach(G("第一章 起。") + std::string(1 << 20, 'x')), G("第一章 起").size());
}

// A title keeps at most the bytes of its first kTitleChars characters the cleaning keeps
// (cut after one that is not a blank): a line of any length with no cut mark is kept short,
// and its name, once fitted to the longest name there is, is the whole line's.
TEST(Filetoright, TitleReachKeepsTheFittedName) {
  auto fitted = [](std::string_view line) {
    std::string s(line);
    for (char& c : s)
      if (c == '?') c = ' ';
    std::string name = filetoright(s);
    if (name.size() > 255) name.resize(255);  // bytes: every character here is one
    return name;
  };
  const std::string many(100000, 'x');
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a long line of one letter", many},
      {"leading blanks, tabs and marks the cleaning drops",
       std::string(5000, ' ') + "\t*/\\" + many},
      {"full-width blanks and question marks between the letters",
       [] {
         std::string l;
         for (int i = 0; i < 2000; ++i) l += "x\xA1\xA1\xA3\xBF";
         return l;
       }()},
      {"blanks inside, where the cut falls", std::string(300, 'x') + std::string(5000, ' ') + "y"},
      {"blanks at the end only", std::string(400, 'x') + std::string(5000, ' ')},
      {"question marks, which are blanks", std::string(320, 'x') + std::string(3000, '?') + "y"},
      {"a short line", "abc"},
      {"a cut mark early", "ab." + many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t reach = title_reach(c.line);
    EXPECT_LE(reach, std::min(c.line.size(), name_reach(c.line)));
    EXPECT_LE(reach, 6000u + 4 * kTitleChars) << "kept short";
    EXPECT_EQ(fitted(std::string_view(c.line).substr(0, reach)), fitted(c.line));
  }
  // Chinese characters are two bytes each: the first kTitleChars of them are kept.
  std::string han;
  for (int i = 0; i < 5000; ++i) han += G("中");
  EXPECT_EQ(title_reach(han), 2 * kTitleChars);
}

}  // namespace
}  // namespace filefg
