// The book read in blocks: the lines of the two passes are the lines of the book read
// whole, whatever falls on a block's edge, and a book changed between the passes is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts.hpp"
#include "platform/fs.hpp"
#include "source/book_stream.hpp"
#include "source/loader.hpp"
#include "text/lines.hpp"

namespace filefg {
namespace {

using test::TempDir;

struct Collected : LineReceiver {
  std::vector<std::string> lines;
  std::vector<unsigned char> heads;
  bool line(std::string_view text, unsigned char head, bool crlf) override {
    lines.emplace_back(text);
    heads.push_back(head);
    // The bytes promised behind the view are there.
    if (crlf) {
      EXPECT_EQ(std::string_view(text.data() + text.size(), 2), "\r\n");
    }
    return true;
  }
};

// A book of `filler` bytes of ASCII lines, then `edge` placed so that the first block
// ends `split` bytes into it, then a tail.
std::string book_around_edge(std::string_view head, std::string_view edge, std::size_t split) {
  std::string b(head);
  const std::string line = "abcdefghij\xB5\xDA\xD2\xBB\r\n";  // GBK-looking unless utf8
  while (b.size() + line.size() < kBookBlock - split) b += line;
  b.append(kBookBlock - split - b.size(), 'x');
  b += edge;
  b += "\r\nthe end\r\n";
  return b;
}

std::string utf8_book_around_edge(std::string_view head, std::string_view edge, std::size_t split) {
  std::string b(head);
  const std::string line = "abc\xE5\x85\xB3\xE7\xBE\xBD\r\n";  // 关羽
  while (b.size() + line.size() < kBookBlock - split) b += line;
  b.append(kBookBlock - split - b.size(), 'x');
  b += edge;
  b += "\r\nthe end\r\n";
  return b;
}

TEST(BookStream, LinesAreThoseOfTheWholeBookWhateverFallsOnTheEdge) {
  const struct {
    const char* what;
    std::string book;
  } cases[] = {
      {"CR LF cut in two", book_around_edge("", "\r\n", 1)},
      {"lone CR at the edge", book_around_edge("", "a\rb", 2)},
      {"double-byte character cut", book_around_edge("", "\xB5\xDA", 1)},
      {"line over three blocks", book_around_edge("", std::string(kBookBlock * 2 + 7, 'y'), 5)},
      {"zero byte behind the edge", book_around_edge("", std::string("ab\0cd", 5), 1)},
      {"zero byte just before the edge", book_around_edge("", std::string("a\0\r\nb", 5), 2)},
      {"mark line cut", book_around_edge("", "////", 2)},
      {"question marks", book_around_edge("????\r\n", "a?b", 1)},
      {"UTF-8 character cut", utf8_book_around_edge("", "\xE5\x85\xB3", 1)},
      {"UTF-8 character cut late", utf8_book_around_edge("", "\xE5\x85\xB3", 2)},
      {"UTF-8 no-break space cut", utf8_book_around_edge("", "\xC2\xA0", 1)},
      {"UTF-8 four-byte character cut", utf8_book_around_edge("", "\xF0\x9F\x98\x80", 3)},
      {"UTF-8 with a mark", utf8_book_around_edge("\xEF\xBB\xBF", "\xE5\x85\xB3", 1)},
      {"UTF-8 broken behind the edge", utf8_book_around_edge("", "\xE5\x85x", 2)},
      {"empty", ""},
      {"no break at the end", "one\r\ntwo"},
      {"only breaks", "\r\n\n\r\r"},
      {"breaks by the thousand, past a counting batch", std::string(9000, '\n') +
                                                            [] {
                                                              std::string s;
                                                              for (int k = 0; k < 3000; ++k)
                                                                s += "\r\n\r";
                                                              return s;
                                                            }() +
                                                            "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "book.txt";
    test::write_bytes(path, c.book);

    // The book read whole, as the loader and the line list take it, every byte kept.
    const DecodedBook book = decode_book(c.book);
    std::string whole = book.text;
    std::vector<unsigned char> want_heads;
    const std::vector<std::string_view> want =
        split_lines_replacing(whole, '\0', '\0', &want_heads);
    std::size_t want_mark = BookSurvey::npos;
    for (std::size_t i = 0; i < want.size() && want_mark == BookSurvey::npos; ++i)
      if (want[i].find("////") != std::string_view::npos) want_mark = i;

    std::error_code ec;
    auto in = native_fs().open_read(path, ec);
    ASSERT_TRUE(in) << ec.message();
    BookSurvey survey;
    ASSERT_EQ(survey_book(*in, survey, ec), StreamStatus::ok);
    EXPECT_EQ(survey.bytes, c.book.size());
    EXPECT_EQ(survey.line_count, want.size());
    EXPECT_EQ(survey.preamble_end, want_mark);
    EXPECT_EQ(survey.encoding, book.encoding);
    EXPECT_EQ(survey.zero_bytes,
              static_cast<std::size_t>(std::count(book.text.begin(), book.text.end(), '\0')));

    Collected got;
    ASSERT_EQ(stream_book(*in, survey, got, ec), StreamStatus::ok);
    ASSERT_EQ(got.lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got.lines[i], want[i]) << "line " << i;
      ASSERT_EQ(got.heads[i], want_heads[i]) << "line " << i;
    }
  }
}

// The book changed between the passes: shorter, longer, or rewritten at its size.
TEST(BookStream, ABookChangedBetweenThePassesIsTold) {
  const std::string book = book_around_edge("title\r\n", "\r\n", 1) + "more\r\n";
  const struct {
    const char* what;
    void (*change)(const std::filesystem::path&, const std::string&);
  } cases[] = {
      {"truncated", [](const std::filesystem::path& p,
                       const std::string&) { std::filesystem::resize_file(p, 100); }},
      {"truncated in the last block",
       [](const std::filesystem::path& p, const std::string& b) {
         std::filesystem::resize_file(p, b.size() - 3);
       }},
      {"grown", [](const std::filesystem::path& p,
                   const std::string& b) { test::write_bytes(p, b + "extra\r\n"); }},
      {"rewritten at the same size",
       [](const std::filesystem::path& p, const std::string& b) {
         std::string r = b;
         r[r.size() / 2] ^= 1;
         test::write_bytes(p, r);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "book.txt";
    test::write_bytes(path, book);
    std::error_code ec;
    auto in = native_fs().open_read(path, ec);
    ASSERT_TRUE(in);
    BookSurvey survey;
    ASSERT_EQ(survey_book(*in, survey, ec), StreamStatus::ok);
    c.change(path, book);
    Collected got;
    EXPECT_EQ(stream_book(*in, survey, got, ec), StreamStatus::changed);
  }
}

}  // namespace
}  // namespace filefg
