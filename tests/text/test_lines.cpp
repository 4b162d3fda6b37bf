// The line list: where lines break, the final break, zero bytes, and the first bytes.
#include <gtest/gtest.h>

#include <cstdint>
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
    // A block of a larger buffer splits alike.
    std::vector<std::string_view> lines;
    std::vector<unsigned char> heads;
    split_range(c.text.data(), c.text.data() + c.text.size(), lines, heads);
    EXPECT_EQ(Lines(lines.begin(), lines.end()), c.lines) << c.what;
    EXPECT_EQ(heads.size(), lines.size()) << c.what;
  }
}

TEST(SplitLines, HeadsAreTheFirstBytesOfTheTrimmedLines) {
  // A "?" never starts the line as its first byte (a title reads it as a blank); a line of
  // blanks has no first byte.
  const std::string text = "  abc\r\n\n \t \n\t?x\n\xB5\xDA\r?\n\0?\0y"s;
  std::vector<unsigned char> heads;
  const auto lines = split_lines(text, &heads);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(heads, (std::vector<unsigned char>{'a', 0, 0, 'x', 0xB5, 0, 'y'}));
}

// Lines as the rule says, one byte at a time.
Lines reference_split(const std::string& s) {
  Lines out;
  std::string line;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') {
      line += s[i];
      continue;
    }
    out.push_back(line);
    line.clear();
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

TEST(SplitLines, AgreesWithTheRuleWhereverBreaksFall) {
  // The text is read in stretches of many bytes at once: a CR LF across the end of one, a
  // break as its first or last byte, runs of breaks, and texts of every length around
  // those stretches.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  const char alphabet[] = {'a', '\r', '\n', '\0', '\xB5', ' '};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = next() % 300;
    const unsigned breaks = 1 + next() % 5;  // of eight bytes, how many are CR or LF
    std::string text(size, 'a');
    for (char& c : text)
      c = next() % 8 < breaks ? alphabet[1 + next() % 2]
                              : alphabet[(next() % 3) ? 0 : 3 + next() % 3];
    ASSERT_EQ(split(text), reference_split(text)) << "round " << round;
  }
  // A CR LF standing on each boundary of the stretches.
  for (std::size_t at = 0; at < 200; ++at) {
    const std::string text = std::string(at, 'x') + "\r\n" + std::string(70, 'y') + "\r";
    ASSERT_EQ(split(text), reference_split(text)) << "CR LF at " << at;
  }
}

TEST(SplitLines, ManyCRsAndLFsStayLinear) {
  // A book of lone CRs: the search for the next LF must not start over for every line.
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "x\r";
  EXPECT_EQ(split_lines(text).size(), 300000u);
}

}  // namespace
}  // namespace filefg
