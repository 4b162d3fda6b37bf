// A hostile book through the filefg command: headings that climb out ("../"), name
// absolute paths ("/etc/passwd"), are far too long, or hold terminal escape sequences, in
// a book whose own file name holds them too. The command makes nothing outside its output
// folder and prints no raw control byte on either stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "faults.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::TempDir;

using test::Cli;

// env: shell commands run before the command ("ulimit -f 4;"), or empty.
Cli run_cli(const fs::path& logs, const fs::path& source, const std::string& env = "") {
  return test::run_filefg(logs, {"--", source.string()}, env);
}

// Files larger than a few kilobytes cannot be written: the write fails with EFBIG (the
// signal that would end the process is ignored).
const std::string kSmallFiles = "ulimit -f 4; trap '' XFSZ;";

// The first raw control character of a UTF-8 stream (C0 but the line feed and the tab that
// separates columns, DEL, C1, and
// the direction embeddings, overrides and isolates U+202A..U+202E, U+2066..U+2069), or -1.
int first_control(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return static_cast<int>(i);
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return static_cast<int>(i);
    if (c == 0xE2 && i + 2 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]), e = static_cast<unsigned char>(s[i + 2]);
      if ((d == 0x80 && e >= 0xAA && e <= 0xAE) || (d == 0x81 && e >= 0xA6 && e <= 0xA9))
        return static_cast<int>(i);
    }
  }
  return -1;
}

std::string hostile_book(bool with_too_long_name) {
  std::vector<std::string> lines = {"\x1b]0;title\x07书名\x1b[2J",
                                    "////",
                                    "第一卷 ../",
                                    "a",
                                    "b",
                                    "第一章 /etc/passwd",
                                    "c",
                                    "d",
                                    "第二章 \\..\\..\\x",
                                    "e",
                                    "f",
                                    "第一节 ../../../../tmp/escaped",
                                    "g",
                                    "h",
                                    "第二卷 \x1b[2J\x1b]0;pwned\x07\x1b[31m",
                                    "i",
                                    "j",
                                    "第三卷 ....",
                                    "k",
                                    "l",
                                    "第四卷 　　",
                                    "m",
                                    "n",
                                    "第五卷 /",
                                    "o",
                                    "p",
                                    "第六卷 \x9b\x1b\x7f",
                                    "q",
                                    "r"};
  if (with_too_long_name) {
    // Shortened to fit; a piece too large to write once files are limited in size.
    lines.push_back("第七卷 \x1b[31m" + std::string(300, 'x'));
    lines.push_back(std::string(20000, 's'));
    lines.push_back("t");
  }
  return test::crlf(lines);
}

TEST(HostileBook, CommandStaysInsideItsFolderAndPrintsNoControlBytes) {
  const std::string passwd = test::read_bytes("/etc/passwd");
  for (const bool too_long : {false, true}) {
    SCOPED_TRACE(too_long ? "a name too long, a piece too large" : "all names fit");
    TempDir dir, logs;
    fs::create_directories(dir / "a" / "b");
    const fs::path source = dir / "a" / "b" / "\x1b]0;t\x07书\x1b[2J.txt";
    test::write_bytes(source, hostile_book(too_long));
    const fs::path out = dir / "a" / "b" / "\x1b]0;t\x07书\x1b[2J分割数据";
    const std::string shown_out = "\\x1B]0;t\\x07书\\x1B[2J分割数据/";

    const Cli o = run_cli(logs.path(), source);
    EXPECT_EQ(first_control(o.out), -1) << o.out;
    EXPECT_EQ(first_control(o.err), -1) << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(shown_out), std::string::npos) << o.out;
    EXPECT_TRUE(fs::is_directory(out));
    const auto tree = test::read_tree(out);
    EXPECT_GE(tree.size(), 5u);
    if (too_long) {
      // 255 bytes: 10 for "第七卷 ", 4 for what the escape leaves ("[31m": the ESC byte is
      // dropped), the x's, 4 for ".txt".
      EXPECT_EQ(tree.count("第007卷 [31m" + std::string(237, 'x') + ".txt"), 1u);
      // Again with files limited in size: the large piece fails and is shown escaped with
      // the system's reason; the output of the first run stays as it was.
      const Cli f = run_cli(logs.path(), source, kSmallFiles);
      EXPECT_EQ(first_control(f.out), -1) << f.out;
      EXPECT_EQ(first_control(f.err), -1) << f.err;
      EXPECT_EQ(f.code, 1);
      EXPECT_EQ(f.out, "");
      EXPECT_NE(f.err.find(shown_out + "第007卷 [31m" + std::string(237, 'x') +
                           ".txt: " + std::generic_category().message(EFBIG)),
                std::string::npos)
          << f.err;
      EXPECT_EQ(test::read_tree(out), tree);
    }
    const auto left = test::strays(dir.path(), out, {dir / "a", dir / "a" / "b", source});
    EXPECT_TRUE(left.empty()) << left.front();
  }
  EXPECT_EQ(test::read_bytes("/etc/passwd"), passwd);
  EXPECT_FALSE(fs::exists("/etc/passwd.txt"));
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

// Headings that hold C1 controls (U+0085, the one-byte CSI U+009B), DEL and the marks that
// turn the direction of text (U+202E, U+2066..U+2069), in a UTF-8 book: every output of the
// command that shows them, to a terminal, a pipe or a JSON document, escapes them.
TEST(HostileBook, EveryOutputEscapesC1ControlsAndDirectionMarks) {
  TempDir dir, logs;
  const fs::path source = dir / "book.txt";
  std::string book = "书\r\n////\r\n";
  const char* const titles[] = {"第一章 \u0085next",    "第二章 \u009b2J",
                                "第三章 a\x7f",         "第四章 \u202eevil\u202c",
                                "第五章 \u2066x\u2069", "第六章 \u2067y\u2068"};
  for (const char* t : titles) book += std::string(t) + "\r\n正文一行。\r\n正文二行。\r\n";
  test::write_bytes(source, book);
  const struct {
    std::vector<std::string> args;
    bool json;
  } runs[] = {
      {{"--list", "--mark1", "第%章", source.string()}, false},
      {{"--list", "--json", "--mark1", "第%章", source.string()}, true},
      {{"--suggest", source.string()}, false},
      {{"--suggest", "--json", source.string()}, true},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args.front() + (r.json ? " --json" : ""));
    const Cli o = test::run_filefg(logs.path(), r.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(first_control(o.out), -1) << o.out;
    EXPECT_EQ(first_control(o.err), -1) << o.err;
    if (r.json && r.args.front() == "--list") {
      for (const char* esc : {"\\u0085", "\\u009b", "\\u007f", "\\u202e", "\\u202c", "\\u2066",
                              "\\u2069", "\\u2067", "\\u2068"})
        EXPECT_NE(o.out.find(esc), std::string::npos) << esc << "\n" << o.out;
    }
    if (!r.json && r.args.front() == "--list") {
      for (const char* esc : {"\\xC2\\x85", "\\x7F", "\\u202E", "\\u2066"})
        EXPECT_NE(o.out.find(esc), std::string::npos) << esc << "\n" << o.out;
    }
  }
}

}  // namespace
}  // namespace filefg
