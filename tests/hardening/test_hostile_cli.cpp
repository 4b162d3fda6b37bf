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

// The first raw control byte of a UTF-8 stream (C0 but the line feed, DEL, C1), or -1.
int first_control(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return static_cast<int>(i);
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return static_cast<int>(i);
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
      // 255 bytes: 10 for "第七卷 ", 5 for the escape, the x's, 4 for ".txt".
      EXPECT_EQ(tree.count("第七卷 \x1b[31m" + std::string(236, 'x') + ".txt"), 1u);
      // Again with files limited in size: the large piece fails and is shown escaped with
      // the system's reason; the output of the first run stays as it was.
      const Cli f = run_cli(logs.path(), source, kSmallFiles);
      EXPECT_EQ(first_control(f.out), -1) << f.out;
      EXPECT_EQ(first_control(f.err), -1) << f.err;
      EXPECT_EQ(f.code, 1);
      EXPECT_EQ(f.out, "");
      EXPECT_NE(f.err.find(shown_out + "第七卷 \\x1B[31m" + std::string(236, 'x') +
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

}  // namespace
}  // namespace filefg
