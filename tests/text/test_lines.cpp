// The line list: where lines break, the final break, zero bytes, and joining with CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lines.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines split(const std::string& s) {
  auto v = split_lines(s);
  return Lines(v.begin(), v.end());
}

TEST(SplitLines, Table) {
  const struct {
    const char* what;
    std::string text;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF", "a\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines kept", "\n\na\n\n", {"", "", "a", ""}},
      {"a final break adds no line", "a\n", {"a"}},
      {"only a break", "\r\n", {""}},
      {"empty text", "", {}},
      {"a zero byte does not end the text", "a\nb\0c\nd"s, {"a", "b\0c"s, "d"}},
      {"zero byte first", "\0a"s, {"\0a"s}},
      {"no break at all", "abc", {"abc"}},
      {"breaks at every offset of a sixteen-byte step",
       std::string(15, 'a') + "\r\n" + std::string(16, 'b') + "\n" + std::string(17, 'c') + "\r",
       {std::string(15, 'a'), std::string(16, 'b'), std::string(17, 'c')}},
      {"a zero byte is text", "a\n\0b\0\r\n\0"s, {"a", "\0b\0"s, "\0"s}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text), c.lines) << c.what;
    // Replacing a byte the text does not hold changes nothing.
    std::string copy = c.text;
    auto v = split_lines_replacing(copy, '#', '_');
    EXPECT_EQ(Lines(v.begin(), v.end()), c.lines) << c.what;
  }
}

TEST(SplitLines, ReplacingOnTheWay) {
  const struct {
    const char* what;
    std::string text;
    Lines lines;
  } cases[] = {
      {"every ? becomes a blank", "a?b\r\n??\n?", {"a b", "  ", " "}},
      {"zero bytes are kept, and the text goes on behind them", "?\0?"s, {" \0 "s}},
      {"long lines, past the sixteen-byte steps",
       std::string(40, 'x') + "?" + std::string(20, 'y') + "\r\n" + std::string(33, '?'),
       {std::string(40, 'x') + " " + std::string(20, 'y'), std::string(33, ' ')}},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    auto v = split_lines_replacing(text, '?', ' ');
    EXPECT_EQ(Lines(v.begin(), v.end()), c.lines) << c.what;
  }
}

TEST(SplitLines, HeadsAreTheFirstBytesOfTheTrimmedLines) {
  // Whether the "?" are made blanks or kept, a "?" never starts the line as its first byte
  // (a title reads it as a blank); a line of blanks has no first byte.
  for (const char from : {'?', '\0'}) {
    SCOPED_TRACE(from == '?' ? "replacing" : "keeping");
    const std::string original = "  abc\r\n\n \t \n\t?x\n\xB5\xDA\r?\n\0?\0y"s;
    std::string text = original;
    std::vector<unsigned char> heads;
    const auto lines = split_lines_replacing(text, from, ' ', &heads);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(heads, (std::vector<unsigned char>{'a', 0, 0, 'x', 0xB5, 0, 'y'}));
    EXPECT_EQ(text == original, from == '\0');
  }
}

TEST(SplitLines, ManyCRsAndLFsStayLinear) {
  // A book of lone CRs: the search for the next LF must not start over for every line.
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "x\r";
  EXPECT_EQ(split_lines(text).size(), 300000u);
}

TEST(JoinLines, EveryLineEndsWithCRLF) {
  const std::vector<std::string_view> lines = {"a", "", "b"};
  EXPECT_EQ(join_lines(lines), "a\r\n\r\nb\r\n");
  EXPECT_EQ(join_lines({}), "");
  std::string out = "head";
  append_joined(out, lines);
  EXPECT_EQ(out, "heada\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace filefg
