// The writer's naming rules: names that name nothing become 无题, names too long for the
// file system are shortened at a character boundary keeping " (n)" and ".txt", and the
// writer refuses any component that could lead outside the output folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "encoding/paths.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "split/disk_sink.hpp"
#include "split/file_names.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::TempDir;
using Tree = std::map<std::string, std::string>;

TEST(FileNames, NamesThatNameNothing) {
  const struct {
    std::string name;
    bool nothing;
  } cases[] = {
      {"", true},       {".", true},     {"..", true},      {"...", true}, {" . . ", true},
      {"\t\x01", true}, {G("　"), true}, {G(".　."), true}, {"a", false},  {".a", false},
      {G("无"), false}, {"\xA1", false},  // a lone lead byte is something
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_nothing(c.name), c.nothing) << c.name;
    EXPECT_EQ(name_or_untitled(c.name), c.nothing ? G("无题") : c.name) << c.name;
  }
}

TEST(FileNames, LongNamesAreCutAtACharacterBoundary) {
  const struct {
    NativeString name;
    std::size_t tail;
    NativeString fitted;
  } cases[] = {
      {NativeString(255, 'a'), 0, NativeString(255, 'a')},
      {NativeString(256, 'a'), 0, NativeString(255, 'a')},
      {NativeString(300, 'a'), 4, NativeString(251, 'a')},
      // 85 characters of three bytes are 255 bytes: the 84th ends at byte 252.
      {[] {
         NativeString s;
         for (int i = 0; i < 90; ++i) s += "书";
         return s;
       }(),
       4,
       [] {
         NativeString s;
         for (int i = 0; i < 83; ++i) s += "书";
         return s;
       }()},
      // One ASCII byte first: the cut would fall inside a character, which goes whole.
      {[] {
         NativeString s = "x";
         for (int i = 0; i < 90; ++i) s += "书";
         return s;
       }(),
       0,
       [] {
         NativeString s = "x";
         for (int i = 0; i < 84; ++i) s += "书";
         return s;
       }()},
      {"short", 8, "short"},
  };
  for (const auto& c : cases) {
    NativeString n = c.name;
    const bool cut = fit_name(n, c.tail);
    EXPECT_EQ(cut, n != c.name);
    EXPECT_EQ(n, c.fitted) << c.name.size();
    EXPECT_LE(n.size() + c.tail, kMaxNameUnits);
  }
}

TEST(FileNames, PlainComponentsAndPathsBelowTheRoot) {
  const struct {
    NativeString name;
    bool plain;
  } components[] = {
      {"a", true},  {"...", true},  {".a", true},   {"a b", true}, {"", false},
      {".", false}, {"..", false},  {"a/b", false}, {"/", false},  {NativeString("a\0b", 3), false},
      {"书", true}, {"a\\b", true},  // a backslash is a character of the name on POSIX
  };
  for (const auto& c : components) EXPECT_EQ(is_plain_component(c.name), c.plain) << c.name;

  const struct {
    NativeString path;
    bool below;
  } paths[] = {
      {"/out/a.txt", true},     {"/out/v/a.txt", true},
      {"/out/", false},         {"/out", false},
      {"/out/../a.txt", false}, {"/out/./a.txt", false},
      {"/out//a.txt", false},   {"/outside/a.txt", false},
      {"/out/v/", false},       {"/other/out/a.txt", false},
  };
  for (const auto& c : paths) EXPECT_EQ(lies_below("/out/", c.path), c.below) << c.path;
  EXPECT_FALSE(lies_below("/out", "/out/a.txt")) << "the root ends with a separator";
}

// Names every system takes alike: what Windows refuses in a name becomes its full-width
// form, control characters and trailing dots and blanks go, device names take a "_".
TEST(PortableName, Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"CHAPTER III--THE \"SPUN\" MAN", "CHAPTER III--THE ＂SPUN＂ MAN"},
      {"BOOK THREE: 1805", "BOOK THREE： 1805"},
      {"a|b<c>d?e*f", "a｜b＜c＞d？e＊f"},
      {"第一章 \x1b[2J\x07终", "第一章 [2J终"},
      {"tab\tand\rcarriage", "tabandcarriage"},
      {"trailing dots...", "trailing dots"},
      {"trailing blanks   ", "trailing blanks"},
      {"dot then blank . ", "dot then blank"},
      {"full-width blank at the end　", "full-width blank at the end　"},
      {"CON", "CON_"},
      {"con", "con_"},
      {"Nul", "Nul_"},
      {"PRN", "PRN_"},
      {"AUX", "AUX_"},
      {"COM1", "COM1_"},
      {"lpt9", "lpt9_"},
      {"COM¹", "COM¹_"},
      {"NUL.anything", "NUL.anything_"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"NUL ", "NUL_"},
      {"第一回 宴桃园豪杰三结义", "第一回 宴桃园豪杰三结义"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(portable_name(G(c.in)), G(c.out)) << c.in;
}

// Pieces as a producer other than the splitter might hand them to the writer.
struct SinkCase {
  const char* what;
  std::vector<std::string> folders;  // UTF-8
  std::string name;                  // UTF-8
  std::string written;               // relative path on disk, "" when refused
};

TEST(DiskSinkNames, NamesAreMadeFitAndBadComponentsRefused) {
  const std::string long_name(300, 'n');
  const SinkCase cases[] = {
      {"plain", {}, "甲", "甲.txt"},
      {"empty name", {}, "", "无题.txt"},
      {"dots and blanks", {}, ". . .", "无题.txt"},
      {"dots-only folder", {".."}, "甲", "无题/甲.txt"},
      {"long name", {}, long_name, std::string(251, 'n') + ".txt"},
      {"long folder", {long_name}, "甲", std::string(255, 'n') + "/甲.txt"},
      {"separator in the name", {}, "a/b", ""},
      {"separator in a folder", {"a/b"}, "甲", ""},
      {"zero byte in the name: dropped as every control character", {}, std::string("a\0b", 3),
       "ab.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path root = dir / "out/";
    fs::create_directories(root);
    DiskSink sink(native_fs(), root);
    const std::string line = "x";
    const std::vector<std::string_view> lines = {line};
    Piece p;
    for (const auto& f : c.folders) p.folders.push_back(G(f));
    p.name = c.name.find('\0') == std::string::npos ? G(c.name) : c.name;  // ASCII kept whole
    p.lines = lines;
    const WriteResult w = write_piece(sink, p);
    EXPECT_EQ(w.ok, !c.written.empty()) << w.error;
    const Tree tree = test::read_tree(dir.path());
    if (c.written.empty()) {
      EXPECT_TRUE(tree.empty());
      EXPECT_EQ(w.error, std::generic_category().message(EINVAL));
    } else {
      EXPECT_EQ(tree, (Tree{{"out/" + c.written, "x\r\n"}}));
      EXPECT_EQ(w.target, cp936_path(root) + G(c.written));
    }
  }
}

TEST(DiskSinkNames, ShortenedNamesKeepTheirNumberAndExtension) {
  TempDir dir;
  const fs::path root = dir / "out/";
  fs::create_directories(root);
  DiskSink sink(native_fs(), root);
  const std::string line = "x";
  const std::vector<std::string_view> lines = {line};
  Piece p;
  p.lines = lines;
  // Two headings alike in their first 251 bytes, and two empty ones.
  for (const std::string& name :
       {std::string(300, 'n'), std::string(300, 'n') + "b", std::string(), std::string(".")}) {
    p.name = name;
    ASSERT_TRUE(write_piece(sink, p).ok);
  }
  const Tree want = {
      {std::string(251, 'n') + ".txt", "x\r\n"},
      {std::string(247, 'n') + " (2).txt", "x\r\n"},
      {"无题.txt", "x\r\n"},
      {"无题 (2).txt", "x\r\n"},
  };
  EXPECT_EQ(test::read_tree(root), want);
}

TEST(DiskSinkNames, TargetsAreShownBelowTheShownRoot) {
  TempDir dir;
  const fs::path hidden = dir / ".out.partial-1/";
  fs::create_directories(hidden);
  DiskSink sink(native_fs(), hidden, dir / "out/");
  const std::string line = "x";
  const std::vector<std::string_view> lines = {line};
  Piece p;
  p.folders = {G("卷")};
  p.name = G("章");
  p.lines = lines;
  const WriteResult w = write_piece(sink, p);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.target, cp936_path(dir / "out/") + G("卷/章.txt"));
  EXPECT_EQ(test::read_bytes(hidden / "卷" / "章.txt"), "x\r\n");
}

// The pieces' text in both output encodings, written whole and streamed: GBK keeps the
// engine's bytes; UTF-8 writes each character's UTF-8, also in a line longer than the write
// buffer, which goes out in parts cut between characters (the cut falls inside a four-byte
// character here).
TEST(DiskSinkText, BothEncodingsWholeAndStreamed) {
  const std::string unit =
      "\xD6\xD0\x95\x32\x82\x36"
      "a";  // 中, U+20000, a
  const std::string unit_utf8 =
      "\xE4\xB8\xAD\xF0\xA0\x80\x80"
      "a";
  std::string long_line, long_utf8;
  for (int i = 0; i < 160000; ++i) {
    long_line += unit;
    long_utf8 += unit_utf8;
  }
  const std::string short1 = "x?\x81\x30\x84\x32y";  // "?" and a no-break space
  const std::string short2("z\0\x80", 3);            // a zero byte and the euro sign
  const std::vector<std::string_view> lines = {short1, long_line, short2};
  const std::string gbk = short1 + "\r\n" + long_line + "\r\n" + short2 + "\r\n";
  const std::string utf8 =
      "x?\xC2\xA0y\r\n" + long_utf8 + "\r\n" + std::string("z\0", 2) + "\xE2\x82\xAC\r\n";
  for (const OutputEncoding encoding : {OutputEncoding::gbk, OutputEncoding::utf8}) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(encoding == OutputEncoding::gbk ? "gbk" : "utf-8") +
                   (streamed ? ", streamed" : ", whole"));
      TempDir dir;
      const fs::path root = dir / "out/";
      fs::create_directories(root);
      DiskSink sink(native_fs(), root, {}, encoding);
      if (streamed) {
        PieceHead h;
        h.name = "p";
        ASSERT_TRUE(sink.begin(h).ok);
        for (std::string_view l : lines) ASSERT_TRUE(sink.add(l, false));
        ASSERT_TRUE(sink.end().ok);
      } else {
        Piece p;
        p.name = "p";
        p.lines = lines;
        ASSERT_TRUE(write_piece(sink, p).ok);
      }
      const std::string got = test::read_bytes(root / "p.txt");
      EXPECT_TRUE(got == (encoding == OutputEncoding::gbk ? gbk : utf8));
    }
  }
}

}  // namespace
}  // namespace filefg
