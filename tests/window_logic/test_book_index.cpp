// The preview's index of a book: its lines counted as the run counts them, every line's
// characters, and any lines read back on demand, in each encoding and line end, across the
// blocks the index reads in.
#include <gtest/gtest.h>

#include "app/logic/book_index.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

using test::G;

// One parameter set: the encoding the book's bytes are written in, the line end between its lines,
// and whether the last line also ends with one.
struct IndexCase {
  const char* what;
  const char* encoding;  // "gbk", "utf8", "utf16le", "utf16be"
  const char* brk;       // the line end
  bool final_break;      // the book ends with one
};

// Code points of a UTF-8 text.
std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "天下" (six bytes) gives
  // 2 and "x" gives 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Re-encodes well-formed UTF-8 as UTF-16 behind its byte order mark (FE FF big-endian, FF FE
// little-endian); a code point from U+10000 up becomes a surrogate pair, e.g. U+20000 gives D840
// DC00.
std::string utf16(const std::string& utf8, bool be) {
  std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t k = 0; k < utf8.size();) {
    const unsigned char c = utf8[k];
    char32_t cp;
    // The lead byte sets the sequence length (below 80 one byte, below E0 two, below F0 three,
    // else four); its payload bits are masked, then each continuation byte adds six bits.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int j = 1; j < n; ++j) cp = (cp << 6) | (utf8[k + j] & 0x3F);
    k += n;
    auto unit = [&](unsigned u) {
      out += be ? char(u >> 8) : char(u & 0xFF);
      out += be ? char(u & 0xFF) : char(u >> 8);
    };
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(unsigned(cp));
    }
  }
  return out;
}

class Index : public ::testing::TestWithParam<IndexCase> {};

TEST_P(Index, CountsAndReadsBackEveryLine) {
  const IndexCase& c = GetParam();
  // 700 lines: headings, text, empty lines, and one line far longer than a block.
  std::vector<std::string> lines;
  for (int k = 0; k < 700; ++k) {
    if (k % 50 == 0)
      lines.push_back("第" + std::to_string(k / 50 + 1) + "章 开端");
    else if (k % 7 == 0)
      lines.push_back("");
    else if (k == 333)
      lines.push_back(std::string(300000, 'x') + "天下");
    else
      lines.push_back("话说天下大势，分久必合，合久必分。" + std::to_string(k));
  }
  std::string utf8;
  // Every line but the last gets the break; the last gets one only when final_break, so both
  // endings of the same 700 lines are tried.
  for (std::size_t k = 0; k < lines.size(); ++k)
    utf8 += lines[k] + (k + 1 < lines.size() || c.final_break ? c.brk : "");
  const std::string e = c.encoding;
  const std::string bytes = e == "gbk"       ? G(utf8)
                            : e == "utf8"    ? utf8
                            : e == "utf16le" ? utf16(utf8, false)
                                             : utf16(utf8, true);
  test::TempDir dir;
  test::write_bytes(dir / "书.txt", bytes);
  const auto index = window::BookIndex::build(dir / "书.txt", native_fs());
  ASSERT_TRUE(index->ok());
  // 700 lines either way: a final break adds no line.
  ASSERT_EQ(index->lines(), lines.size()) << c.what;
  std::uint64_t total = 0;
  for (const std::string& l : lines) total += code_points(l);
  EXPECT_EQ(index->chars(0, lines.size()), total);
  EXPECT_EQ(index->chars(333, 334), 300002u);
  EXPECT_EQ(index->chars(50, 51), code_points(lines[50]));
  EXPECT_EQ(index->chars(10, 10), 0u);
  // Any few lines, read where the index has no offset of its own.
  for (std::size_t first :
       {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{330}, std::size_t{697}}) {
    const std::vector<std::string> got = index->read_lines(first, 5);
    // At 697 only three lines remain, so min(5, 700 − 697) = 3 are expected.
    const std::size_t want_count = std::min<std::size_t>(5, lines.size() - first);
    ASSERT_EQ(got.size(), want_count) << c.what << " at " << first;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const std::string& want = lines[first + k];
      if (want.size() > 4096)
        EXPECT_EQ(got[k], std::string(4096, 'x')) << first + k;
      else
        EXPECT_EQ(got[k], G(want)) << c.what << " line " << first + k;
    }
  }
  // Reading from the line count on gives nothing.
  EXPECT_TRUE(index->read_lines(700, 3).empty());
}

// Six cases cover GBK, UTF-8 and both UTF-16 byte orders with CR LF, lone CR and LF, with and
// without a final break; they are named case0 to case5.
INSTANTIATE_TEST_SUITE_P(Book, Index,
                         ::testing::Values(IndexCase{"GBK, CR LF", "gbk", "\r\n", true},
                                           IndexCase{"GBK, lone CR", "gbk", "\r", false},
                                           IndexCase{"UTF-8, LF", "utf8", "\n", true},
                                           IndexCase{"UTF-8, CR LF, no last break", "utf8", "\r\n",
                                                     false},
                                           IndexCase{"UTF-16LE, CR LF", "utf16le", "\r\n", true},
                                           IndexCase{"UTF-16BE, LF", "utf16be", "\n", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Index, AnEmptyBookHasNoLineAndAMissingOneIsNotOk) {
  test::TempDir dir;
  test::write_bytes(dir / "空.txt", "");
  const auto empty = window::BookIndex::build(dir / "空.txt", native_fs());
  EXPECT_TRUE(empty->ok());
  EXPECT_EQ(empty->lines(), 0u);
  // A missing book still builds an index object, but one whose ok() is false.
  EXPECT_FALSE(window::BookIndex::build(dir / "无.txt", native_fs())->ok());
}

TEST(Index, ACancelStopsTheReading) {
  test::TempDir dir;
  // 1 MiB (1,048,576 bytes) of 'a', with the cancel already set before build starts, so the
  // reading stops and the index is not ok.
  test::write_bytes(dir / "书.txt", std::string(1u << 20, 'a'));
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(
      window::BookIndex::build(dir / "书.txt", native_fs(), SourceEncoding::automatic, &cancel)
          ->ok());
}

}  // namespace
}  // namespace filefg
