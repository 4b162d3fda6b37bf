// The book read in blocks: the lines of the two passes are the lines of the book read
// whole, whatever falls on a block's edge (in UTF-16 too, whose lines the first pass counts
// in its code units), and a book changed between the passes is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts.hpp"
#include "platform/fs.hpp"
#include "source/book.hpp"
#include "source/book_stream.hpp"
#include "text/lines.hpp"
#include "whole_book.hpp"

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

// The same in Big5: ASCII runs beside pairs.
std::string big5_book_around_edge(std::string_view edge, std::size_t split) {
  std::string b;
  const std::string line = "abcdefghij\xC3\xF6\xA6\xD0\r\n";  // 關羽
  while (b.size() + line.size() < kBookBlock - split) b += line;
  b.append(kBookBlock - split - b.size(), 'x');
  b += edge;
  b += "\r\nthe end\r\n";
  return b;
}

// The same in Windows-1252: Latin lines, whose accented letters tell the detector.
std::string latin_book_around_edge(std::string_view edge, std::size_t split) {
  std::string b;
  const std::string line =
      "Adela\xEF"
      "da na\xEFve caf\xE9\r\n";
  while (b.size() + line.size() < kBookBlock - split) b += line;
  b.append(kBookBlock - split - b.size(), 'x');
  b += edge;
  b += "\r\nthe end\r\n";
  return b;
}

// UTF-16 code units, LE or BE.
std::string units(std::u16string_view text, bool le) {
  std::string out;
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += le ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// The same in UTF-16, with or without a byte-order mark: lines mostly of ASCII, as the
// zero bytes of a book without a mark tell it. Blocks end between code units, so `split`
// is even.
std::string utf16_book_around_edge(bool le, bool bom, std::u16string_view edge, std::size_t split) {
  std::string b = bom ? units(u"\uFEFF", le) : "";
  const std::string line = units(u"abcdefghij\u5173\u7FBD\r\n", le);  // 关羽
  while (b.size() + line.size() < kBookBlock - split) b += line;
  while (b.size() < kBookBlock - split) b += units(u"x", le);
  b += units(edge, le);
  b += units(u"\r\nthe end\r\n", le);
  return b;
}

TEST(BookStream, LinesAreThoseOfTheWholeBookWhateverFallsOnTheEdge) {
  const std::u16string long_line(kBookBlock + 7, u'y');
  const struct {
    const char* what;
    std::string book;
    SourceEncoding as = SourceEncoding::automatic;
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
      {"Big5 pair cut, behind ASCII", big5_book_around_edge("\xA4\xA4", 1), SourceEncoding::big5},
      {"Big5 lead byte at the edge, a break behind it", big5_book_around_edge("\xA4", 1),
       SourceEncoding::big5},
      {"Big5 Hong Kong pair cut", big5_book_around_edge("\x87\x62", 1), SourceEncoding::big5},
      {"Big5 pair of two characters cut", big5_book_around_edge("\x88\x62", 1),
       SourceEncoding::big5},
      {"Windows-1252 letter at the edge", latin_book_around_edge("\xEF\xE9", 1)},
      {"Windows-1252 CR LF cut in two, named", latin_book_around_edge("\xE9\r\n", 2),
       SourceEncoding::windows1252},
      {"UTF-16 LE CR LF cut in two", utf16_book_around_edge(true, true, u"\r\n", 2)},
      {"UTF-16 BE CR LF cut in two", utf16_book_around_edge(false, true, u"\r\n", 2)},
      {"UTF-16 LE without a mark, CR LF cut", utf16_book_around_edge(true, false, u"\r\n", 2)},
      {"UTF-16 BE lone CR at the edge", utf16_book_around_edge(false, true, u"a\rb", 4)},
      {"UTF-16 LE LF behind the edge", utf16_book_around_edge(true, true, u"a\nb", 2)},
      {"UTF-16 LE mark line cut", utf16_book_around_edge(true, true, u"////", 4)},
      {"UTF-16 BE mark line cut late", utf16_book_around_edge(false, true, u"////", 6)},
      {"UTF-16 LE surrogate pair cut", utf16_book_around_edge(true, true, u"\U0001F600", 2)},
      {"UTF-16 BE surrogate pair cut", utf16_book_around_edge(false, true, u"\U0001F600", 2)},
      {"UTF-16 LE lone surrogate at the edge",
       utf16_book_around_edge(true, true, std::u16string{0xD83D, u'a'}, 2)},
      {"UTF-16 LE zero unit behind the edge",
       utf16_book_around_edge(true, true, std::u16string(u"ab\0cd", 5), 2)},
      {"UTF-16 BE line over three blocks", utf16_book_around_edge(false, true, long_line, 6)},
      {"UTF-16 LE odd byte at the end", utf16_book_around_edge(true, true, u"ab", 2) + "A"},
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
    const DecodedBook book = decode_book(c.book, c.as);
    std::string whole = book.text;
    std::vector<unsigned char> want_heads;
    const std::vector<std::string_view> want = split_lines(whole, &want_heads);
    std::size_t want_mark = BookSurvey::npos;
    for (std::size_t i = 0; i < want.size() && want_mark == BookSurvey::npos; ++i)
      if (want[i].find("////") != std::string_view::npos) want_mark = i;

    std::error_code ec;
    auto in = native_fs().open_read(path, ec);
    ASSERT_TRUE(in) << ec.message();
    BookSurvey survey;
    ASSERT_EQ(survey_book(*in, survey, ec, c.as), StreamStatus::ok);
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

// A change made to the book between the survey and the stream, and the check that the
// stream tells it, for a survey of the whole book or of its head.
struct BookChange {
  const char* what;
  void (*change)(const std::filesystem::path&, const std::string&);
};
void expect_changes_told(const std::string& book, std::span<const BookChange> cases,
                         SurveyReach reach) {
  for (const BookChange& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "book.txt";
    test::write_bytes(path, book);
    std::error_code ec;
    auto in = native_fs().open_read(path, ec);
    ASSERT_TRUE(in);
    BookSurvey survey;
    ASSERT_EQ(survey_book(*in, survey, ec, SourceEncoding::automatic, reach), StreamStatus::ok);
    ASSERT_EQ(survey.whole, reach == SurveyReach::whole);
    c.change(path, book);
    Collected got;
    EXPECT_EQ(stream_book(*in, survey, got, ec), StreamStatus::changed);
  }
}

// The book changed between the passes: shorter, longer, or rewritten at its size.
TEST(BookStream, ABookChangedBetweenThePassesIsTold) {
  const std::string book = book_around_edge("title\r\n", "\r\n", 1) + "more\r\n";
  const BookChange cases[] = {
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
  expect_changes_told(book, cases, SurveyReach::whole);
}

// ---- One pass where the head of the book tells enough -----------------------------------

// Records what a stream hands on, and the estimates of the book's lines it was told.
struct Counted : Collected {
  std::vector<std::size_t> expected;  // each estimate, with the lines handed before it
  std::vector<std::size_t> handed_then;
  void expect_lines(std::size_t count) override {
    expected.push_back(count);
    handed_then.push_back(lines.size());
  }
};

// A book of `mib` MiB of lines, in GBK or UTF-8, with `extra` at `at` (a share of the
// book: 0 the start, 1 the end).
std::string long_book(double mib, bool utf8, std::string_view extra, double at) {
  const std::string line = utf8 ? "\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9B\x9E abc\r\n"  // 第一回
                                : "\xB5\xDA\xD2\xBB\xBB\xD8 abc\r\n";
  const std::size_t size = static_cast<std::size_t>(mib * (1 << 20));
  const std::size_t where = static_cast<std::size_t>(at * static_cast<double>(size));
  std::string b = "title\r\n";
  bool placed = false;
  while (b.size() < size) {
    if (!placed && b.size() >= where) {
      b += extra;
      placed = true;
    }
    b += line;
  }
  if (!placed) b += extra;
  return b;
}

// The survey of the head and the one stream it allows give the lines, their count, the
// zero bytes and the encoding of the whole book read twice; where the head misled the
// survey, the book is read again, whole.
TEST(BookStream, ReadFromItsHeadTheBookIsTheBookReadWhole) {
  const std::string gbk_tail = "\xB5\xDA\xD2\xBB\xBB\xD8\xD6\xD0\xCE\xC4\r\n";  // GBK bytes
  std::string bad_utf8_tail;  // UTF-8 but for one bad byte among many characters
  for (int k = 0; k < 200; ++k) bad_utf8_tail += "\xE5\x85\xB3\xE7\xBE\xBD";
  bad_utf8_tail += "\xFF\r\n";
  std::string gbk_everywhere;  // enough GBK that the tail cannot be UTF-8
  for (int k = 0; k < 2000; ++k) gbk_everywhere += gbk_tail;
  const struct {
    const char* what;
    std::string book;
    int reads;  // streams asked for: 1, or 2 when the head misled the survey
  } cases[] = {
      {"GBK, no start mark", long_book(3, false, "", 1), 1},
      {"GBK, start mark in the head", long_book(3, false, "////\r\n", 0.1), 1},
      {"GBK, start mark beyond the head", long_book(3, false, "////\r\n", 0.7), 2},
      {"GBK, start mark as the very last line", long_book(3, false, "////", 1), 2},
      {"GBK, zero bytes beyond the head", long_book(3, false, std::string("a\0b\0\r\n", 6), 0.8),
       1},
      {"GBK, long line beyond the head", long_book(2, false, std::string(kBookBlock * 9, 'y'), 0.8),
       1},
      {"GBK, lone CRs and LFs beyond the head", long_book(2, false, "a\rb\nc\r\r\n", 0.9), 1},
      {"UTF-8 throughout", long_book(3, true, "", 1), 1},
      {"UTF-8 with a bad byte beyond the head", long_book(3, true, bad_utf8_tail, 0.8), 1},
      {"UTF-8 head, GBK beyond it", long_book(3, true, gbk_everywhere, 0.8), 2},
      {"UTF-8 with a mark, GBK beyond it", "\xEF\xBB\xBF" + long_book(2, true, gbk_tail, 0.9), 1},
      {"smaller than the head", long_book(0.5, false, "////\r\n", 0.9), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "book.txt";
    test::write_bytes(path, c.book);
    std::error_code ec;
    auto in = native_fs().open_read(path, ec);
    ASSERT_TRUE(in) << ec.message();

    BookSurvey whole;
    ASSERT_EQ(survey_book(*in, whole, ec), StreamStatus::ok);
    Collected want;
    StreamReport want_report;
    ASSERT_EQ(stream_book(*in, whole, want, ec, &want_report), StreamStatus::ok);
    ASSERT_EQ(want.lines.size(), whole.line_count);

    OpenedBook book = loadsource(path, native_fs());
    ASSERT_EQ(book.status, BookStatus::ok);
    std::vector<std::unique_ptr<Counted>> streams;
    StreamReport report;
    const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
      streams.push_back(std::make_unique<Counted>());
      return streams.back().get();
    };
    ASSERT_EQ(read_book(book, fresh, &report), BookStatus::ok);
    const BookSurvey& survey = book.survey;
    EXPECT_EQ(static_cast<int>(streams.size()), c.reads);
    EXPECT_EQ(survey.encoding, whole.encoding);
    EXPECT_EQ(survey.preamble_end, whole.preamble_end);
    const Counted& got = *streams.back();
    ASSERT_EQ(got.lines.size(), want.lines.size());
    for (std::size_t i = 0; i < want.lines.size(); ++i)
      ASSERT_EQ(got.lines[i], want.lines[i]) << "line " << i;
    EXPECT_EQ(report.line_count, whole.line_count);
    EXPECT_EQ(report.zero_bytes, whole.zero_bytes);
    EXPECT_EQ(report.zero_bytes, want_report.zero_bytes);
    EXPECT_EQ(report.bad_bytes, want_report.bad_bytes);
    if (!survey.whole) {
      // Every estimate covers the lines handed before it and those of its block, and the
      // last one is the count.
      ASSERT_FALSE(got.expected.empty());
      for (std::size_t k = 0; k < got.expected.size(); ++k) {
        const std::size_t next =
            k + 1 < got.expected.size() ? got.handed_then[k + 1] : got.lines.size();
        EXPECT_GE(got.expected[k], next) << "estimate " << k;
      }
      EXPECT_EQ(got.expected.back(), whole.line_count);
    }
  }
}

// Read once, the book is still checked against the survey: a change anywhere, in the head
// or beyond it, is told. Beyond the head it shows in the file's size or modification time
// (a rewrite in the same clock tick as the survey's start and at the same size would not);
// in the head, in its checksums too.
void rewrite(const std::filesystem::path& p, const std::string& bytes) {
  const auto before = std::filesystem::last_write_time(p);
  test::write_bytes(p, bytes);
  std::filesystem::last_write_time(p, before + std::chrono::seconds(1));
}
TEST(BookStream, ABookChangedBeyondTheSurveyedHeadIsTold) {
  const std::string book = long_book(3, false, "", 1);
  const BookChange cases[] = {
      {"truncated beyond the head",
       [](const std::filesystem::path& p, const std::string& b) {
         std::filesystem::resize_file(p, b.size() - 100000);
       }},
      {"grown", [](const std::filesystem::path& p,
                   const std::string& b) { test::write_bytes(p, b + "extra\r\n"); }},
      {"rewritten at the same size beyond the head",
       [](const std::filesystem::path& p, const std::string& b) {
         std::string r = b;
         r[r.size() - 1000] ^= 1;
         rewrite(p, r);
       }},
      {"rewritten at the same size in the head",
       [](const std::filesystem::path& p, const std::string& b) {
         std::string r = b;
         r[1000] ^= 1;
         test::write_bytes(p, r);
       }},
  };
  expect_changes_told(book, cases, SurveyReach::head);
}

// Read in parts, each from a line's start (near its share of the book, on a block's edge, at
// the surveyed head's end, on the line after a CR LF or a long line), a book gives the lines
// of the book read in one pass, and the parts' counts of zero and malformed bytes add up to
// the book's. In UTF-16, of an unsettled encoding or too short, it is read in one pass.
TEST(BookStream, TwoPartsAreTheBookReadInOne) {
  std::string bad_utf8;  // UTF-8 with a bad byte on both sides of the middle
  for (int half = 0; half < 2; ++half)
    bad_utf8 += long_book(0.8, true, half ? "\xFF\r\n" : "x\xFEy\r\n", 0.5);
  const std::string zeros = long_book(1, false, std::string("a\0b\r\n", 5), 0.3) +
                            long_book(0.6, false, std::string("\0\r\n", 3), 0.6);
  std::string big5;  // Big5 pairs whose second byte is a letter, beside ASCII
  while (big5.size() < (3u << 19)) big5 += "abc \xA4\x40\xA6\x72\xAE\x61\r\n";
  std::string gb18030;  // four-byte forms throughout
  while (gb18030.size() < (3u << 19)) gb18030 += "\x81\x30\x81\x30\xB5\xDA\x82\x35\x8F\x33\n";
  const struct {
    const char* what;
    std::string book;
    SourceEncoding encoding;
  } cases[] = {
      {"GBK with zero bytes in both parts", zeros, SourceEncoding::automatic},
      {"UTF-8 with a mark and bad bytes in both parts", "\xEF\xBB\xBF" + bad_utf8,
       SourceEncoding::automatic},
      {"Big5", big5, SourceEncoding::big5},
      {"GB18030", gb18030, SourceEncoding::gb18030},
      {"GBK with a long line over the middle",
       long_book(1, false, std::string(3 * kBookBlock, 'y') + "\r\n", 1) +
           long_book(1, false, "", 1),
       SourceEncoding::automatic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "book.txt";
    test::write_bytes(path, c.book);
    OpenedBook book = loadsource(path, native_fs(), c.encoding);
    ASSERT_EQ(book.status, BookStatus::ok);
    Collected whole;
    StreamReport whole_report;
    std::error_code ec;
    ASSERT_EQ(stream_book(*book.file, book.survey, whole, ec, &whole_report), StreamStatus::ok);

    // Four parts: each begins on a line after its share of the book, in order.
    const std::vector<std::uint64_t> quarters = part_starts(book, 4, 0);
    ASSERT_EQ(quarters.size(), 3u);
    for (std::size_t k = 0; k < quarters.size(); ++k) {
      EXPECT_GE(quarters[k], c.book.size() / 4 * (k + 1)) << k;
      EXPECT_EQ(c.book[quarters[k] - 1], '\n') << k;
    }
    {
      std::vector<std::string> lines;
      std::size_t zero = 0, bad = 0;
      for (std::size_t k = 0; k <= quarters.size(); ++k) {
        Collected part;
        StreamReport part_report;
        const std::uint64_t from = k == 0 ? 0 : quarters[k - 1];
        const std::uint64_t to = k < quarters.size() ? quarters[k] : book.survey.bytes;
        ASSERT_EQ(stream_part(*book.file, book.survey, part, from, to, ec, &part_report),
                  StreamStatus::ok)
            << k;
        lines.insert(lines.end(), part.lines.begin(), part.lines.end());
        zero += part_report.zero_bytes;
        bad += part_report.bad_bytes;
      }
      EXPECT_EQ(lines, whole.lines) << "in four parts";
      EXPECT_EQ(zero, whole_report.zero_bytes);
      EXPECT_EQ(bad, whole_report.bad_bytes);
    }
    EXPECT_TRUE(part_starts(book, 2, c.book.size() + 1).empty()) << "shorter than asked";
    // Two parts, the second from a line near the middle, a block's edge, the end of the
    // surveyed head or the end of the book.
    std::vector<std::uint64_t> starts = part_starts(book, 2, 0);
    ASSERT_EQ(starts.size(), 1u);
    for (const std::uint64_t at : starts) {
      Collected first, second;
      StreamReport first_report, second_report;
      ASSERT_EQ(stream_part(*book.file, book.survey, first, 0, at, ec, &first_report),
                StreamStatus::ok)
          << at;
      ASSERT_EQ(
          stream_part(*book.file, book.survey, second, at, book.survey.bytes, ec, &second_report),
          StreamStatus::ok)
          << at;
      std::vector<std::string> lines = first.lines;
      lines.insert(lines.end(), second.lines.begin(), second.lines.end());
      ASSERT_EQ(lines, whole.lines) << "second part from byte " << at;
      EXPECT_EQ(first_report.line_count + second_report.line_count, whole.lines.size()) << at;
      EXPECT_EQ(first_report.zero_bytes + second_report.zero_bytes, whole_report.zero_bytes) << at;
      EXPECT_EQ(first_report.bad_bytes + second_report.bad_bytes, whole_report.bad_bytes) << at;
      const std::size_t first_bad =
          first_report.first_bad_line
              ? first_report.first_bad_line
              : (second_report.first_bad_line ? first.lines.size() + second_report.first_bad_line
                                              : 0);
      EXPECT_EQ(first_bad, whole_report.first_bad_line) << at;
    }
  }

  // A book in UTF-16, or too short to be worth a second thread, is read in one pass.
  TempDir dir;
  std::string utf16 = "\xFF\xFE";
  while (utf16.size() < (2u << 20)) utf16 += units(u"\u5173\u7FBD abc\r\n", true);
  test::write_bytes(dir / "utf16.txt", utf16);
  OpenedBook wide = loadsource(dir / "utf16.txt", native_fs());
  ASSERT_EQ(wide.status, BookStatus::ok);
  EXPECT_TRUE(part_starts(wide, 2, 0).empty());
}

}  // namespace
}  // namespace filefg
