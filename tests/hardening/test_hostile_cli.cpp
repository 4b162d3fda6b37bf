// A hostile book through the filefg command: headings that climb out ("../"), name
// absolute paths ("/etc/passwd"), are far too long, or hold terminal escape sequences, in
// a book whose own file name holds them too. The command makes nothing outside its output
// folder and prints no raw control byte on either stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "faults.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::TempDir;

using test::Cli;

Cli run_cli(const fs::path& logs, const fs::path& source) {
  return test::run_filefg(logs, {"--", source.string()});
}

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
    lines.push_back("第七卷 \x1b[31m" + std::string(300, 'x'));
    lines.push_back("s");
    lines.push_back("t");
  }
  std::string s;
  for (const auto& l : lines) s += G(l) + "\r\n";
  return s;
}

TEST(HostileBook, CommandStaysInsideItsFolderAndPrintsNoControlBytes) {
  const std::string passwd = test::read_bytes("/etc/passwd");
  for (const bool too_long : {false, true}) {
    SCOPED_TRACE(too_long ? "a name too long" : "all names fit");
    TempDir dir, logs;
    fs::create_directories(dir / "a" / "b");
    const fs::path source = dir / "a" / "b" / "\x1b]0;t\x07书\x1b[2J.txt";
    test::write_bytes(source, hostile_book(too_long));
    const fs::path out = dir / "a" / "b" / "\x1b]0;t\x07书\x1b[2J分割数据";

    const Cli o = run_cli(logs.path(), source);
    EXPECT_EQ(first_control(o.out), -1) << o.out;
    EXPECT_EQ(first_control(o.err), -1) << o.err;
    const std::string shown_out = "\\x1B]0;t\\x07书\\x1B[2J分割数据/";
    if (too_long) {
      EXPECT_EQ(o.code, 1);
      EXPECT_EQ(o.out, "");
      EXPECT_NE(o.err.find(shown_out + "第七卷 \\x1B[31m" + std::string(300, 'x') + ".txt"),
                std::string::npos)
          << o.err;
    } else {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_NE(o.out.find(shown_out), std::string::npos) << o.out;
    }
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_GE(test::read_tree(out).size(), 5u);
    const auto left = test::strays(dir.path(), out, {dir / "a", dir / "a" / "b", source});
    EXPECT_TRUE(left.empty()) << left.front();
  }
  EXPECT_EQ(test::read_bytes("/etc/passwd"), passwd);
  EXPECT_FALSE(fs::exists("/etc/passwd.txt"));
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

}  // namespace
}  // namespace filefg
