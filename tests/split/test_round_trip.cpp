// Nothing of a book is lost: its pieces, read back in the order written and decoded, give
// its text again, every character, "?", no-break space and zero byte kept, in either
// output encoding; the same book in UTF-16, GB18030 or Big5 gives the tree of its UTF-8
// form; and a Big5 classic is cut at its 回 with readable names. The encoded forms are
// made here with iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "encoding/engine_text.hpp"
#include "faulty_fs.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::FaultyFs;
using test::RecordingHost;
using test::TempDir;

// UTF-8 text in another encoding, through iconv; fails the test when iconv cannot.
std::string encode(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  std::size_t il = utf8.size(), ol = out.size();
  const std::size_t r = iconv(cd, &in, &il, &o, &ol);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << to;
  out.resize(out.size() - ol);
  return out;
}

struct Split {
  RunResult result;
  std::vector<std::string> pieces;  // the files' bytes, in the order written
};

Split split(const fs::path& source, const char* mark1, const char* mark2,
            OutputEncoding encoding = OutputEncoding::gbk,
            SourceEncoding source_encoding = SourceEncoding::automatic) {
  FaultyFs rfs;  // no faults: it keeps the writes in the order they were made
  RecordingHost host;
  RunInputs in;
  in.source = source;
  in.mark1 = utf8_to_engine(mark1);
  in.mark2 = utf8_to_engine(mark2);
  in.mark3 = "";
  in.output_encoding = encoding;
  in.source_encoding = source_encoding;
  in.reset_mode = ResetMode::create_at_once;
  in.fs = &rfs;
  Split s{run_split(in, host), {}};
  for (auto& w : rfs.written) s.pieces.push_back(std::move(w.second));
  return s;
}

struct Book {
  const char* what;
  std::string utf8;  // the book as saved
  std::string back;  // its text as the pieces must give it back (before CR LF)
  const char* mark1;
  const char* mark2;
};

std::vector<Book> books() {
  const std::string latin =
      "Les Mis\xC3\xA9rables\n"
      "Victor Hugo\n"
      "VOLUME I Fa\xC3\xA7"
      "ade \xF0\x9F\x98\x80 \xC3\x89ve\n"
      "\xC2\xA0\xC2\xA0\n"
      "What?\n"
      "BOOK ONE Where? \xC5\x93uvre\n"
      "Is it so?\xC2\xA0Yes\xC2\xA0\xE2\x80\x94 \xC3\xA6 \xC3\xA2 \xC3\xAE \xC3\xB4\n"
      "end\n";
  const std::string chinese =
      "书\r\n书?\r\n第一卷 \xF0\xA0\x80\x80\r\n"  // CJK extension B
      "第一章 \xF0\xAA\x9A\xB2?\r\n"
      "正文\xF0\x9F\x98\x80。\r\n"
      "“?”\r\n"
      "第二章\r\n"
      "a\xC2\xA0?b\r\n"
      "c";
  const std::string zero = "第一卷\nx\0y\n\0\n第二卷 \0z\ntail\xC3\xA9\n\0"s;
  // Two bad bytes among many good characters: still UTF-8, each bad byte one U+FFFD.
  std::string good;
  for (int i = 0; i < 40; ++i) good += "中文";
  const std::string bad = "第一卷\n" + good + "\xFF\n" + good + "\xC3(\n第二卷\nend\nend\n";
  const std::string bad_back =
      "第一卷\n" + good + "\xEF\xBF\xBD\n" + good + "\xEF\xBF\xBD(\n第二卷\nend\nend\n";
  return {
      {"Latin letters, emoji, \"?\" and no-break spaces", latin, latin, "VOLUME %", "BOOK %"},
      {"CJK extension B, emoji, CR LF, no last break", chinese, chinese, "第%卷", "第%章"},
      {"with its byte-order mark", "\xEF\xBB\xBF" + chinese, chinese, "第%卷", "第%章"},
      {"zero bytes", zero, zero, "第%卷", ""},
      {"bad UTF-8", bad, bad_back, "第%卷", ""},
  };
}

TEST(RoundTrip, PiecesGiveBackTheBook) {
  for (const Book& b : books()) {
    for (const OutputEncoding encoding : {OutputEncoding::gbk, OutputEncoding::utf8}) {
      SCOPED_TRACE(std::string(b.what) + (encoding == OutputEncoding::gbk ? ", GBK" : ", UTF-8"));
      TempDir dir;
      const fs::path source = dir / "book.txt";
      test::write_bytes(source, b.utf8);
      const Split s = split(source, b.mark1, b.mark2, encoding);
      ASSERT_EQ(s.result.status, RunStatus::done) << s.result.message;
      EXPECT_EQ(s.result.source_encoding, SourceEncoding::utf8);
      EXPECT_GE(s.pieces.size(), 2u) << "the book was cut";
      std::string joined;
      for (const std::string& p : s.pieces) {
        if (encoding == OutputEncoding::gbk)
          engine_to_utf8(p, joined);
        else
          joined += p;
      }
      EXPECT_EQ(joined, test::crlf_text(b.back));
    }
  }
}

struct Form {
  const char* what;
  std::string bytes;
  SourceEncoding read_as;
  SourceEncoding requested = SourceEncoding::automatic;  // as --source-encoding names it
};

// The same text in each encoding that can hold it: the tree of its UTF-8 form.
TEST(RoundTrip, EveryEncodingGivesTheTreeOfTheUtf8Form) {
  // Simplified, traditional and beyond code page 936 (an emoji, CJK extension B).
  const std::string full =
      "三国演义\n罗贯中\n"
      "第一回 宴桃园 \xF0\x9F\x98\x80\n"
      "话说天下大势，分久必合。\xF0\xA0\x80\x80\n"
      "\xC2\xA0\xC3\xA9?\n"
      "第二回 张翼德?\n"
      "合久必分。\n"
      "合久必分。\n";
  // Text Big5 holds: traditional characters and ASCII.
  const std::string traditional =
      "三國演義\n羅貫中\n"
      "第一回 宴桃園\n"
      "話說天下大勢，分久必合，合久必分。\n"
      "ABC?\n"
      "第二回 張翼德\n"
      "周末七國分爭。\n"
      "周末七國分爭。\n";
  const struct {
    const std::string& text;
    std::vector<Form> forms;
  } texts[] = {
      {full,
       {{"UTF-16 LE with its mark", "\xFF\xFE" + encode(full, "UTF-16LE"), SourceEncoding::utf16le},
        {"UTF-16 BE with its mark", "\xFE\xFF" + encode(full, "UTF-16BE"), SourceEncoding::utf16be},
        {"UTF-16 LE without a mark, named", encode(full, "UTF-16LE"), SourceEncoding::utf16le,
         SourceEncoding::utf16le},
        {"GB18030", encode(full, "GB18030"), SourceEncoding::gb18030}}},
      {traditional,
       {{"Big5", encode(traditional, "BIG5"), SourceEncoding::big5},
        {"UTF-16 LE with its mark", "\xFF\xFE" + encode(traditional, "UTF-16LE"),
         SourceEncoding::utf16le}}},
  };
  for (const auto& t : texts) {
    for (const OutputEncoding encoding : {OutputEncoding::gbk, OutputEncoding::utf8}) {
      TempDir ref_dir;
      test::write_bytes(ref_dir / "book.txt", t.text);
      const Split ref = split(ref_dir / "book.txt", "第%回", "", encoding);
      ASSERT_EQ(ref.result.status, RunStatus::done);
      const std::map<std::string, std::string> want = test::read_tree(ref.result.output_folder);
      ASSERT_EQ(want.size(), 3u);  // the book's title line, then one file per 回
      for (const Form& f : t.forms) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        test::write_bytes(dir / "book.txt", f.bytes);
        const Split s = split(dir / "book.txt", "第%回", "", encoding, f.requested);
        ASSERT_EQ(s.result.status, RunStatus::done) << s.result.message;
        EXPECT_EQ(s.result.source_encoding, f.read_as);
        EXPECT_EQ(test::read_tree(s.result.output_folder), want);
      }
    }
  }
}

// A Big5 classic cut with 第%回: one file per 回, named in readable characters.
TEST(RoundTrip, Big5ClassicIsCutAtEveryHui) {
  const char* const titles[] = {
      "第一回 宴桃園豪傑三結義 斬黃巾英雄首立功",
      "第二回 張翼德怒鞭督郵 何國舅謀誅宦豎",
      "第三回 議溫明董卓叱丁原 饋金珠李肅說呂布",
  };
  std::string book = "三國演義\n羅貫中\n";
  for (const char* t : titles) {
    book += std::string(t) + "\n";
    for (int k = 0; k < 3; ++k)
      book +=
          "話說天下大勢，分久必合，合久必分。周末七國分爭，并入於秦。及秦滅之後，楚、漢分爭，"
          "又并入於漢。\n";
  }
  TempDir dir;
  test::write_bytes(dir / "book.txt", encode(book, "BIG5"));
  const Split s = split(dir / "book.txt", "第%回", "");
  ASSERT_EQ(s.result.status, RunStatus::done) << s.result.message;
  EXPECT_EQ(s.result.source_encoding, SourceEncoding::big5);
  const std::map<std::string, std::string> tree = test::read_tree(s.result.output_folder);
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree.count("三國演義.txt"), 1u);
  for (const char* t : titles) {
    const std::string name = std::string(t) + ".txt";
    ASSERT_EQ(tree.count(name), 1u) << name;
    std::string text;
    engine_to_utf8(tree.at(name), text);
    EXPECT_EQ(text.substr(0, std::string(t).size() + 2), std::string(t) + "\r\n");
  }
}

}  // namespace
}  // namespace filefg
