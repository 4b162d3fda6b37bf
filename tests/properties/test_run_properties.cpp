// Properties of whole runs on disk over random books: in GBK or UTF-8 (with and without
// the byte-order mark) with any line ends, the files read back in the order written hold
// every line but the start-mark line; whatever the headings hold, nothing is made or
// removed outside the output folder; and two runs of one book leave identical trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "books.hpp"
#include "encoding/cp936.hpp"
#include "encoding/detector.hpp"
#include "encoding/engine_text.hpp"
#include "faulty_fs.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "run_inputs.hpp"
#include "source/book.hpp"
#include "split/run.hpp"
#include "whole_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::BookGen;
using test::FaultyFs;
using test::G;
using test::inside;
using test::RecordingHost;
using test::TempDir;

// Everything below root: relative path -> "dir", "link" or "file:" and the bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_symlink())
      out[rel] = "link";
    else if (e.is_directory())
      out[rel] = "dir";
    else
      out[rel] = "file:" + test::read_bytes(e.path());
  }
  return out;
}

// A test run with the generator's marks.
RunInputs inputs(const fs::path& source, BookGen& g, FileSystem* fsys) {
  RunInputs in = test::run_inputs(source, fsys, g.mark3());
  in.mark1 = g.mark1();
  in.mark2 = g.mark2();
  return in;
}

TEST(RunProperties, FilesHoldEveryLineInBookOrder) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BookGen g(seed * 104729u);
    const std::vector<std::string> lines = g.book(30);
    const std::string gbk = g.join(lines);
    const int encoding = g.pick(3);  // 0: GBK, 1: UTF-8, 2: UTF-8 with the mark
    std::string bytes;
    std::vector<std::string> want_lines;  // what the run must hold, in code page 936
    if (encoding == 0) {
      bytes = gbk;
      // GBK bytes that happen to read as UTF-8 are taken for it.
      const bool taken_as_utf8 = detect_encoding(bytes).encoding == SourceEncoding::utf8;
      for (const auto& l : lines) want_lines.push_back(taken_as_utf8 ? utf8_to_engine(l) : l);
    } else {
      bytes = (encoding == 2 ? "\xEF\xBB\xBF" : "") + shown_utf8(gbk);
      for (const auto& l : lines) want_lines.push_back(utf8_to_engine(shown_utf8(l)));
    }
    std::string want;
    bool start_seen = false;
    for (const auto& l : want_lines) {
      if (!start_seen && l.find("////") != std::string::npos) {
        start_seen = true;
        continue;
      }
      want += l + "\r\n";
    }

    TempDir dir;
    const fs::path source = dir / "b.txt";
    test::write_bytes(source, bytes);
    FaultyFs rfs;  // no faults: it notes what the run wrote and changed
    RecordingHost host;
    host.number = g.chance(50);
    const RunResult r = run_split(inputs(source, g, &rfs), host);
    if (r.status == RunStatus::mark1_empty) continue;
    ASSERT_EQ(r.status, RunStatus::done) << r.message;
    EXPECT_EQ(r.pieces_written, rfs.written.size());
    std::string got;
    for (const auto& w : rfs.written)
      got += test::read_bytes(test::settled(w.first, r.output_folder));
    EXPECT_EQ(got, want);
    EXPECT_EQ(test::read_tree(r.output_folder).size(), rfs.written.size())
        << "a file was replaced by a later piece";
    if (HasFailure()) break;
  }
}

// Heading texts that try to leave the output folder, name nothing, or are too long.
std::string hostile_line(BookGen& g) {
  static const std::vector<std::string> payload = {"../x",
                                                   "../../etc/passwd",
                                                   "/etc/passwd",
                                                   "\\..\\..\\x",
                                                   "..",
                                                   ".",
                                                   "...",
                                                   "   ",
                                                   G("　　"),
                                                   "\x1b[2J",
                                                   "\x1b]0;title\x07",
                                                   "\\\\server\\share\\x",
                                                   "C:\\Windows\\x",
                                                   "~",
                                                   "$HOME",
                                                   "*",
                                                   "|<>:\"",
                                                   "\x7f\x01\x02",
                                                   std::string(300, 'a'),
                                                   std::string(254, 'b'),
                                                   [] {
                                                     std::string s;
                                                     for (int i = 0; i < 100; ++i) s += G("长");
                                                     return s;
                                                   }(),
                                                   std::string("x\0y", 3),
                                                   "//",
                                                   "\\"};
  static const char* heads[] = {"第一卷", "第二章", "第三节", "第四部分", "目录", ""};
  std::string s = G(heads[g.pick(6)]);
  if (g.chance(50)) s += ' ';
  s += payload[static_cast<std::size_t>(g.pick(static_cast<int>(payload.size())))];
  if (g.chance(30))
    s += payload[static_cast<std::size_t>(g.pick(static_cast<int>(payload.size())))];
  return s;
}

// Source file names of every kind: with and without ".txt" in any case, Chinese, blanks,
// no extension, dot files, names that end in a dot.
std::string source_name(BookGen& g) {
  static const std::vector<std::string> names = {"book.txt",
                                                 "book.TXT",
                                                 "book.Txt",
                                                 "book.md",
                                                 "book",
                                                 "书.txt",
                                                 "三国 演义.txt",
                                                 "三国演义",
                                                 ".txt",
                                                 ".hidden",
                                                 ".hidden.txt",
                                                 "..txt",
                                                 "a.txt.txt",
                                                 "x.",
                                                 "ab",
                                                 " spaced .txt",
                                                 "长" + std::string(80, 'n') + ".txt",
                                                 std::string(250, 'z') + ".txt",
                                                 "t\\xt.txt",
                                                 "😀.txt"};
  if (g.chance(70)) return names[static_cast<std::size_t>(g.pick(static_cast<int>(names.size())))];
  // A random name of letters, dots, blanks and Chinese characters.
  static const std::vector<std::string> bits = {"a", ".", " ", "书", "txt", "分割数据", "-", "TXT"};
  std::string s;
  for (int n = 1 + g.pick(8); n > 0; --n)
    s += bits[static_cast<std::size_t>(g.pick(static_cast<int>(bits.size())))];
  if (s == "." || s == ".." || s.find_first_not_of(' ') == std::string::npos) s = "b" + s;
  return s;
}

TEST(RunProperties, NothingIsMadeOrRemovedOutsideTheOutputFolder) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BookGen g(seed * 15485863u);
    std::vector<std::string> lines;
    for (int n = 1 + g.pick(30); n > 0; --n)
      lines.push_back(g.chance(40) ? hostile_line(g) : g.line());
    TempDir dir;
    fs::create_directories(dir / "a" / "b");
    const std::string name = source_name(g);
    SCOPED_TRACE("source " + name);
    const fs::path source = dir / "a" / "b" / name;
    test::write_bytes(source, g.join(lines));
    // An earlier run's output, which the run replaces.
    const fs::path out = output_folder_for(source);
    fs::create_directories(out / "old");
    test::write_bytes(out / "old" / "x.txt", "old");
    FaultyFs rfs;  // no faults: it notes what the run wrote and changed
    RecordingHost host;
    host.number = g.chance(50);
    RunInputs in = inputs(source, g, &rfs);
    if (in.mark1.empty()) in.mark1 = G("第%卷");
    const RunResult r = run_split(in, host);
    EXPECT_EQ(r.output_folder, out);
    EXPECT_EQ(fs::path(out.native()).parent_path().parent_path(), dir / "a" / "b")
        << "the output folder lies beside the book";
    for (const auto& p : rfs.touched) EXPECT_TRUE(test::inside_output(p, out)) << p;
    for (auto& e : fs::recursive_directory_iterator(dir.path())) {
      const fs::path& p = e.path();
      EXPECT_FALSE(e.is_symlink()) << p;
      if (p == dir / "a" || p == dir / "a" / "b" || p == source) continue;
      EXPECT_TRUE(inside(p, out)) << p;  // no hidden folder is left either
    }
    // A run that did not finish left the earlier output as it was.
    EXPECT_EQ(fs::exists(out / "old" / "x.txt"), r.status != RunStatus::done) << r.message;
    if (HasFailure()) break;
  }
}

TEST(RunProperties, TwoRunsOfOneBookLeaveIdenticalTrees) {
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BookGen g(seed * 32452843u);
    std::vector<std::string> lines = g.book(40);
    if (g.chance(30)) lines.push_back(hostile_line(g));
    const std::string book = g.join(lines);
    const std::string m1 = g.mark1().empty() ? G("第%卷") : g.mark1();
    const std::string m2 = g.mark2(), m3 = g.mark3();
    const bool number = g.chance(50);

    auto run_in = [&](const fs::path& folder) {
      const fs::path source = folder / "b.txt";
      if (!fs::exists(source)) test::write_bytes(source, book);
      RunInputs in;
      in.source = source;
      in.mark1 = m1;
      in.mark2 = m2;
      in.mark3 = m3;
      in.reset_mode = ResetMode::create_at_once;
      RecordingHost host;
      host.number = number;
      run_split(in, host);
      return snapshot(folder);
    };
    TempDir one, two;
    const auto first = run_in(one.path());
    EXPECT_EQ(run_in(one.path()), first) << "a second run in the same place";
    EXPECT_EQ(run_in(two.path()), first) << "a run in a fresh folder";
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace filefg
