// The pieces of text an EPUB is made of: engine text as XML character data (escapes, the
// characters XML cannot hold shown by their pictures, parts that never cut a character, text
// and markup in the staged form the deflating threads turn into the document),
// and the content hash behind the book's identifier (XXH64's published values, the same
// value whatever pieces the text comes in).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/engine_text.hpp"
#include "epub/content_hash.hpp"
#include "epub/xml_text.hpp"
#include "gbk.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using test::G;

struct XmlCase {
  const char* label;
  std::string engine;
  std::string utf8;  // what append_xml_text gives
};

std::vector<XmlCase> xml_cases() {
  using namespace std::string_literals;
  return {
      {"plain_cjk", G("第一章　河山"), "第一章　河山"},
      {"markup", G("<&>\"'"), "&lt;&amp;&gt;\"'"},
      {"entity_looking", "&amp; &lt;", "&amp;amp; &amp;lt;"},
      {"tab_kept", "a\tb", "a\tb"},
      {"zero_and_controls", "a\0b\x01\x1F\x7F"s,
       "a\xE2\x90\x80"
       "b\xE2\x90\x81\xE2\x90\x9F\x7F"},
      // U+FFFE and U+FFFF (GB18030 84 31 A4 38, 84 31 A4 39) are no XML characters.
      {"noncharacters", "\x84\x31\xA4\x38\x84\x31\xA4\x39", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Other characters of EF BF xx and EF xx xx stay: U+FFFD, U+FF0C "，".
      {"near_noncharacters", utf8_to_engine("\xEF\xBF\xBD，"), "\xEF\xBF\xBD，"},
      // One after full-width forms, which begin with EF too, is still found.
      {"noncharacter_after_fullwidth", G("，！") + "\x84\x31\xA4\x39" + G("。"),
       "，！\xEF\xBF\xBD。"},
      {"four_byte_form", utf8_to_engine("\xF0\xA0\x80\x80"), "\xF0\xA0\x80\x80"},  // U+20000
  };
}

class XmlText : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlText, EscapedAndKept) {
  std::string out = "<p>", scratch;
  append_xml_text(GetParam().engine, out, scratch);
  EXPECT_EQ(out, "<p>" + GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlText, ::testing::ValuesIn(xml_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The staged form: text between markup parts (kMarkupMark on both sides of each), the text
// converted and escaped, the markup kept as it is, the letters counted in the text only.
TEST(XmlText, StagedTextAndMarkup) {
  struct Case {
    const char* label;
    std::string staged;
    std::string utf8;
    std::uint64_t latin, other;
  };
  const std::string m(1, kMarkupMark);
  const Case cases[] = {
      {"text_only", G("河<a"), "河&lt;a", 1, 2},
      {"markup_only", m + "<p>&amp;" + m, "<p>&amp;", 0, 0},
      {"text_markup_text", G("第一章") + m + "</h1>\n<p>" + m + G("a&b"), "第一章</h1>\n<p>a&amp;b",
       2, 6},
      {"markup_side_by_side", m + "<p>" + m + m + "</p>" + m, "<p></p>", 0, 0},
      {"markup_left_open", G("a") + m + "<br/>", "a<br/>", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out = "<", scratch;
    const LetterCount n = append_xml_staged(c.staged, out, scratch);
    EXPECT_EQ(out, "<" + c.utf8);
    EXPECT_EQ(n.latin, c.latin);
    EXPECT_EQ(n.other, c.other);
  }
}

// Parts of any size end on character boundaries and, converted one by one, give the
// text converted whole.
TEST(XmlText, PartsNeverCutACharacter) {
  std::string text;
  for (int k = 0; k < 300; ++k)
    text += utf8_to_engine(k % 3 ? "河" : "a\xF0\xA0\x80\x80") + (k % 7 ? "" : "x");
  std::string whole, scratch;
  append_xml_text(text, whole, scratch);
  for (std::size_t most : {1u, 2u, 3u, 5u, 64u}) {
    std::string parts;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = xml_chunk_end(text, at, most);
      ASSERT_GT(end, at);
      ASSERT_LE(end - at, std::max<std::size_t>(most, 4));
      // The part ends where a character begins.
      std::size_t walk = at;
      while (walk < end) walk += char_len(text, walk);
      ASSERT_EQ(walk, end);
      append_xml_text(std::string_view(text).substr(at, end - at), parts, scratch);
      at = end;
    }
    EXPECT_EQ(parts, whole) << "parts of " << most;
  }
}

std::string hex(std::uint64_t v) {
  static const char* d = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[i] = d[v & 15];
  return s;
}

// XXH64 with seed 0, as published for these inputs.
TEST(ContentHash, IsXxh64) {
  ContentHash empty;
  EXPECT_EQ(hex(empty.value()[0]), "ef46db3751d8e999");
  ContentHash abc;
  abc.add("abc");
  EXPECT_EQ(hex(abc.value()[0]), "44bc2cf5ad770999");
}

TEST(ContentHash, SameValueWhateverThePieces) {
  std::string text;
  for (int k = 0; k < 1000; ++k) text += static_cast<char>('a' + k * 7 % 26);
  ContentHash whole;
  whole.add(text);
  for (std::size_t piece : {1u, 3u, 31u, 32u, 33u, 100u}) {
    ContentHash parts;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      parts.add(std::string_view(text).substr(at, piece));
      parts.add(std::string_view());  // an empty line's view adds nothing
    }
    EXPECT_EQ(parts.value(), whole.value()) << "pieces of " << piece;
  }
  ContentHash other;
  other.add(text.substr(1));
  EXPECT_NE(other.value(), whole.value());
  EXPECT_NE(whole.value()[0], whole.value()[1]);  // two seeds, two values
}

TEST(ContentHash, UuidOfVersion8) {
  ContentHash h;
  h.add("book");
  const std::string u = h.uuid();
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[8], '-');
  EXPECT_EQ(u[14], '8');
  EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
  EXPECT_EQ(u.substr(0, 8), hex(h.value()[0]).substr(0, 8));
}

}  // namespace
}  // namespace filefg
