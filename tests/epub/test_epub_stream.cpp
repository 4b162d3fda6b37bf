// The run's pieces as an EPUB: books fed through the run's state machine into EpubStream,
// and the EPUB read back by check_epub.py (zipfile and an XML parser) — the text of the
// sections equals the book's lines in order, the contents nest as the folder run's tree
// for the same pieces, nav and NCX agree, the metadata is right — and, where it is
// installed, passed by epubcheck without an error or a warning. Also the builder's own
// edges (an empty section, one of blank lines, an English book), the identifier, a book
// of 20,000 pieces, and a disk that fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoding/engine_text.hpp"
#include "epub/epub_builder.hpp"
#include "epub_check.hpp"
#include "faulty_fs.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "split/disk_sink.hpp"
#include "split/epub_stream.hpp"
#include "split/splitter.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::TempDir;

constexpr std::time_t kMade = 1700000000;  // 2023-11-14T22:13:20Z

// The book's lines in engine text, from UTF-8 (every character kept, as the loader keeps
// them).
std::vector<std::string> engine_lines(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& l : utf8) out.push_back(utf8_to_engine(l));
  return out;
}

void feed(const std::vector<std::string>& lines, const Marks& marks, RunHost& host,
          PieceStream& out, SplitOutcome* outcome = nullptr) {
  std::size_t preamble_end = static_cast<std::size_t>(-1);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (find_plain(lines[i], "////")) {
      preamble_end = i;
      break;
    }
  StreamSplitter splitter(marks, host, out, lines.size(), preamble_end);
  splitter.start();
  for (const std::string& l : lines)
    if (!splitter.line(l, -1, false)) break;
  const SplitOutcome o = splitter.finish();
  if (outcome) *outcome = o;
}

struct Made {
  WriteResult result;
  fs::path epub;
  std::string identifier;
};

// The book through the stream into a hidden file beside `epub`, which takes its place when
// the stream finished well.
Made make_epub(const std::vector<std::string>& lines, const Marks& marks, const fs::path& epub,
               bool numbering = false, FileSystem* fs = nullptr, std::time_t made = kMade,
               SplitOutcome* outcome = nullptr) {
  test::RecordingHost host;
  host.number = numbering;
  EpubOptions o;
  o.made = made;
  FileSystem& files = fs ? *fs : native_fs();
  std::error_code ec;
  const std::unique_ptr<FileHold> hold = files.hold_new_file(epub.parent_path(), ".book.", ec);
  Made m;
  m.epub = epub;
  if (!hold) {
    ADD_FAILURE() << ec.message();
    m.result.ok = false;
    return m;
  }
  EpubStream stream(*hold, epub.string(), G("书名"), o);
  feed(lines, marks, host, stream, outcome);
  m.result = stream.finish();
  if (m.result.ok) {
    EXPECT_FALSE(hold->commit(epub));
  }
  m.identifier = stream.builder().identifier();
  return m;
}

void make_tree(const std::vector<std::string>& lines, const Marks& marks, const fs::path& dir,
               bool numbering = false) {
  test::RecordingHost host;
  host.number = numbering;
  fs::create_directories(dir);
  DiskSink sink(native_fs(), fs::path(dir.native() + "/"));
  feed(lines, marks, host, sink);
  ASSERT_TRUE(sink.finish().ok);
}

test::ToolRun check(const fs::path& epub, const std::vector<std::string>& lines,
                    const std::string& extra = {}) {
  return test::check_epub(epub, lines, extra);
}

std::string entries_of(const fs::path& epub, const fs::path& out) {
  const test::ToolRun r =
      test::run_tool(test::python() + " " + test::quoted(test::checker("check_epub.py")) + " " +
                     test::quoted(epub) + " --entries " + test::quoted(out));
  EXPECT_EQ(r.code, 0) << r.output;
  return test::read_bytes(out);
}

const Marks kMarks{G("第%卷"), G("第%章"), G("第%节//"), false};
const Marks kChapters{G("第%章"), "", "", false};

const std::vector<std::string> kVolumes = {
    "《河山》",  "作者：某人",   "////",
    "第一卷 春",  // carried into its first chapter's file
    "第一章 起", "　　正文一。", "　　正文二。",   "第二章 承", "　　正文三。", "　　正文四。",
    "第一节 甲", "　　节文一。", "　　节文二。",   "第二节 乙", "　　节文三。", "",
    "第二卷 夏", "　　卷首语。", "　　卷首语二。",  // a volume with a file of its own
    "第三章 转", "　　正文五。", "　　正文六。"};

struct BookCase {
  const char* label;
  std::vector<std::string> lines;  // UTF-8
  Marks marks;
  bool numbering;
  std::string entries;  // the contents, "depth<TAB>title<TAB>href" lines
  std::string title;
};

std::vector<BookCase> book_cases() {
  std::string long_line;
  while (long_line.size() < 3'000'000)
    long_line +=
        "河山&<\xF0\xA0\x80\x80"
        "a";
  return {
      {"volumes_chapters_sections", kVolumes, kMarks, false,
       "0\t《河山》\tp1.xhtml\n"
       "0\t第一卷 春\tp2.xhtml\n"
       "1\t第一章 起\tp2.xhtml#n1\n"
       "1\t第二章 承\tp3.xhtml\n"
       "2\t第一节 甲\tp4.xhtml\n"
       "2\t第二节 乙\tp5.xhtml\n"
       "0\t第二卷 夏\tp6.xhtml\n"
       "1\t第三章 转\tp7.xhtml\n",
       "《河山》"},
      // With the numbering on, files and folders take the numbers alike.
      {"numbered", kVolumes, kMarks, true,
       "0\t《河山》\tp1.xhtml\n"
       "0\t第001卷 春\tp2.xhtml\n"
       "1\t第001章 起\tp2.xhtml#n1\n"
       "1\t第002章 承\tp3.xhtml\n"
       "2\t第001节 甲\tp4.xhtml\n"
       "2\t第002节 乙\tp5.xhtml\n"
       "0\t第002卷 夏\tp6.xhtml\n"
       "1\t第003章 转\tp7.xhtml\n",
       "《河山》"},
      // Two volumes of one name, the first carried into its chapter, the second with a file
      // of its own, and a third carried again: three entries, each over its own chapters,
      // as the folder run makes three folders ("通则", "通则 (2)", "通则 (3)").
      {"repeated_volumes",
       {"第一卷 通则", "第一章 起", "　　甲。", "　　乙。", "第一卷 通则", "　　卷首。",
        "　　卷首二。", "第二章 承", "　　丙。", "　　丁。", "第一卷 通则", "第一章 起", "　　戊。",
        "　　己。"},
       kMarks,
       false,
       "0\t第一卷 通则\tp1.xhtml\n"
       "1\t第一章 起\tp1.xhtml#n1\n"
       "0\t第一卷 通则\tp2.xhtml\n"
       "1\t第二章 承\tp3.xhtml\n"
       "0\t第一卷 通则\tp4.xhtml\n"
       "1\t第一章 起\tp4.xhtml#n1\n",
       "书名"},
      {"markup_and_controls",
       {"第一章 <&>\"' \x01x", std::string("a\0b", 3), "a<b>&c;\x1F", "第二章 \"'&", "", ""},
       kChapters,
       false,
       "",
       "书名"},
      // Without "////", the text before the first heading names the book.
      {"title_before_the_first_heading",
       {"《无名》", "作者：某", "第一章 起", "　　甲。", "　　乙。"},
       kChapters,
       false,
       "0\t《无名》\tp1.xhtml\n"
       "0\t第一章 起\tp2.xhtml\n",
       "《无名》"},
      {"blank_pieces",
       {"", "", "////", "第一章 空", "", "", "第二章 也空", "", "", ""},
       kMarks,
       false,
       "",
       "书名"},
      {"long_line",
       {"第一章 长", long_line, "尾", long_line.substr(7)},
       kChapters,
       false,
       "",
       "书名"},
  };
}

class EpubBook : public ::testing::TestWithParam<BookCase> {};

TEST_P(EpubBook, ReadsBackAsTheBookAndItsTree) {
  const BookCase& c = GetParam();
  const std::vector<std::string> lines = engine_lines(c.lines);
  TempDir dir;
  const Made m = make_epub(lines, c.marks, dir / "book.epub", c.numbering);
  ASSERT_TRUE(m.result.ok) << m.result.error;
  make_tree(lines, c.marks, dir / "tree", c.numbering);
  const std::string extra =
      "--language zh-CN --title " + test::quoted(c.title) + " --tree " + test::quoted(dir / "tree");
  const test::ToolRun r = check(m.epub, lines, extra);
  EXPECT_EQ(r.code, 0) << r.output;
  if (!c.entries.empty()) {
    EXPECT_EQ(entries_of(m.epub, dir / "entries"), c.entries);
  }
  const test::ToolRun unzip = test::run_tool("unzip -tq " + test::quoted(m.epub));
  EXPECT_EQ(unzip.code, 0) << unzip.output;
}

INSTANTIATE_TEST_SUITE_P(Books, EpubBook, ::testing::ValuesIn(book_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A sink into a file, for the builder used on its own.
class FileBytes : public ByteSink {
 public:
  std::string bytes;
  std::error_code write(std::string_view b) override {
    bytes += b;
    return {};
  }
  std::uint64_t position() const override { return bytes.size(); }
};

// The builder's edges: a section without lines, one of blank lines only, an English
// book's language, and a group with nothing after it.
TEST(EpubBuilder, EmptyAndBlankSectionsAndLanguage) {
  TempDir dir;
  FileBytes sink;
  EpubOptions o;
  o.made = kMade;
  EpubBuilder b(sink, o);
  ASSERT_TRUE(b.begin_section(1, "Empty", 0));
  ASSERT_TRUE(b.end_section());
  ASSERT_TRUE(b.begin_section(1, "Blank", 0));
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(b.line(""));
  ASSERT_TRUE(b.begin_section(2, "Words", 1));  // ends the one before
  ASSERT_TRUE(b.line("It was a bright cold day in April", true));
  ASSERT_TRUE(b.line("and the clocks were striking thirteen."));
  ASSERT_TRUE(b.group(1, "Part Two", 0));
  ASSERT_TRUE(b.finish(EpubMetadata{"Nineteen", {}}));
  EXPECT_EQ(b.language(), "en");
  EXPECT_EQ(b.sections(), 4u);  // the group got an empty section of its own
  test::write_bytes(dir / "b.epub", sink.bytes);
  const test::ToolRun r = check(
      dir / "b.epub",
      {"", "", "", "It was a bright cold day in April", "and the clocks were striking thirteen."},
      "--language en --title Nineteen");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(entries_of(dir / "b.epub", dir / "e"),
            "0\tEmpty\tp1.xhtml\n0\tBlank\tp2.xhtml\n1\tWords\tp3.xhtml\n"
            "0\tPart Two\tp4.xhtml\n1\tPart Two\tp4.xhtml#n1\n");
}

// The identifier comes from the text alone: the same book made at another time has it,
// a book of one other character has another.
TEST(EpubStream, IdentifierFromTheText) {
  TempDir dir;
  const std::vector<std::string> lines = engine_lines(kVolumes);
  const Made a = make_epub(lines, kMarks, dir / "a.epub", false, nullptr, kMade);
  const Made b = make_epub(lines, kMarks, dir / "b.epub", true, nullptr, kMade + 86400);
  std::vector<std::string> changed = lines;
  changed.back() += "x";
  const Made c = make_epub(changed, kMarks, dir / "c.epub", false, nullptr, kMade);
  ASSERT_TRUE(a.result.ok && b.result.ok && c.result.ok);
  EXPECT_EQ(a.identifier, b.identifier);
  EXPECT_NE(a.identifier, c.identifier);
  EXPECT_EQ(a.identifier.rfind("urn:uuid:", 0), 0u);
}

// 20,000 small pieces: every one a section and an entry, the text and the contents whole.
TEST(EpubStream, TwentyThousandPieces) {
  std::vector<std::string> utf8;
  for (int k = 1; k <= 20000; ++k) {
    utf8.push_back("第" + std::to_string(k) + "章 题");
    utf8.push_back("　　文。");
    utf8.push_back("　　又文。");
  }
  const std::vector<std::string> lines = engine_lines(utf8);
  TempDir dir;
  const Made m = make_epub(lines, kChapters, dir / "many.epub");
  ASSERT_TRUE(m.result.ok) << m.result.error;
  const test::ToolRun r = check(m.epub, lines);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("sections 20000, entries 20000, depth 1"), std::string::npos) << r.output;
}

// A disk that fails: the failure is told with the book's path and the system's reason,
// at the write that met it (a small book is written at its end; a larger one while the
// pieces come, and the split then stops), no exception leaves the stream, and nothing is
// left on disk.
TEST(EpubStream, FailedWriteIsTold) {
  TempDir dir;
  std::vector<std::string> utf8;
  // Text that deflates little, so that the archive passes the stream's 1 MiB buffer.
  const std::vector<std::string> chars = {"河", "山", "春", "夏", "云", "水", "风", "月",
                                          "花", "草", "木", "石", "天", "地", "人", "心"};
  unsigned seed = 1;
  for (int k = 1; k <= 6000; ++k) {
    utf8.push_back("第" + std::to_string(k) + "章 题");
    for (int j = 0; j < 8; ++j) {
      std::string l = "　　";
      for (int n = 0; n < 80; ++n) l += chars[(seed = seed * 1103515245u + 12345u) >> 28];
      utf8.push_back(l);
    }
  }
  const std::vector<std::string> big = engine_lines(utf8);
  const std::vector<std::string> small = engine_lines(kVolumes);
  for (const auto* book : {&small, &big}) {
    test::FaultyFs faulty;
    faulty.fail_write_at = 0;  // the archive's first megabyte
    SplitOutcome outcome;
    const Made m = make_epub(*book, kChapters, dir / "f.epub", false, &faulty, kMade, &outcome);
    EXPECT_FALSE(m.result.ok);
    EXPECT_NE(m.result.target.find("f.epub"), std::string::npos) << m.result.target;
    EXPECT_FALSE(m.result.error.empty());
    EXPECT_EQ(m.result.code, std::make_error_code(std::errc::no_space_on_device));
    // The small book is written at its end; the large one stops the split.
    EXPECT_EQ(outcome.completed, book == &small);
    if (book == &big) {
      EXPECT_NE(outcome.failed_target.find("f.epub"), std::string::npos);
    }
    // Nothing is put in place, and the hidden file went with its hold.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// epubcheck, when installed, finds neither an error nor a warning in a small book.
TEST(EpubStream, PassesEpubcheck) {
  const char* jar = "/usr/share/java/epubcheck.jar";
  if (!fs::exists(jar) || test::run_tool("java -version").code != 0)
    GTEST_SKIP() << "epubcheck is not installed (apt-get install epubcheck)";
  TempDir dir;
  std::vector<std::string> lines = engine_lines(kVolumes);
  lines.push_back(utf8_to_engine("第四章 <&>\"' \x01"));
  lines.push_back(utf8_to_engine(std::string("　　零\0字。", 13)));
  lines.push_back(utf8_to_engine("　　末。"));
  const Made m = make_epub(lines, kMarks, dir / "small.epub", true);
  ASSERT_TRUE(m.result.ok);
  const test::ToolRun r =
      test::run_tool(std::string("java -jar ") + jar + " " + test::quoted(m.epub));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("No errors or warnings detected"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace filefg
