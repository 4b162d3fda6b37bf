// Sources that are not a plain book: missing, a folder, unreadable, empty, a lone
// byte-order mark, binary with zero bytes, UTF-16, malformed UTF-8, one line of 100 MB.
// Each is run through the engine (what the host is shown, what is written) and through
// the filefg command (its message and exit code); nothing may appear outside the output
// folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "encoding/cp936.hpp"
#include "encoding/paths.hpp"
#include "faults.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::FaultyFs;
using test::G;
using test::RecordingHost;
using test::TempDir;

using test::Cli;

// Runs filefg on the source with the default marks; stdout and stderr land in `logs`.
Cli run_cli(const fs::path& logs, const std::string& source,
            std::vector<std::string> options = {}) {
  options.push_back("--");
  options.push_back(source);
  return test::run_filefg(logs, options);
}

// Random bytes behind a first line that names the piece; the first zero byte comes at
// 2000, more follow, and the text goes on behind every one of them. The line breaks keep every line
// far below any name-length limit.
std::string binary_with_nuls() {
  std::mt19937 rng(20240607);
  std::string s = G("第") + "bin\r\n";
  for (int i = 0; i < 4000; ++i) {
    char c = static_cast<char>(rng() & 0xFF);
    if (i < 2000 && c == '\0') c = 'z';
    if (i % 50 == 49) c = '\n';
    s += c;
  }
  s[2000] = '\0';
  return s;
}

std::size_t zero_count(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\0'));
}

enum class Kind { bytes, missing, folder };

struct SourceCase {
  const char* what;
  Kind kind;
  std::string bytes;
  int read_errno;  // not 0: the engine's reads fail with it (engine only)
  RunStatus status;
  std::string message;  // "@" + text: the text followed by the source path
  std::string written;  // every file's bytes, in the order written
  int cli_code;
  std::string encoding = "UTF-8";  // the source encoding the command names
  std::string warnings = "";       // what the command prints on stderr on success
};

// Cases print by name: gtest would otherwise dump their bytes, padding included.
void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.what;
}

std::string message_for(const std::string& m, const fs::path& source) {
  return !m.empty() && m[0] == '@' ? m.substr(1) + cp936_path(source) : m;
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kFffd = "\x84\x31\xA4\x37";  // U+FFFD in its GB18030 form

std::vector<SourceCase> source_cases() {
  const std::string missing = G("源文件不存在，请先选择源文件!");
  return {
      {"missing", Kind::missing, "", 0, RunStatus::source_missing, missing, "", 1},
      {"a folder", Kind::folder, "", 0, RunStatus::source_not_regular,
       "@" + G("源文件不是普通文件："), "", 1},
      {"unreadable", Kind::bytes, G("第一卷\r\na\r\nb\r\n"), EIO, RunStatus::source_unreadable,
       "@" + G("无法读取源文件："), "", 1},
      {"empty", Kind::bytes, "", 0, RunStatus::done, "", "", 0},
      {"only a byte-order mark", Kind::bytes, kBom, 0, RunStatus::done, "", "", 0},
      {"binary with zero bytes", Kind::bytes, binary_with_nuls(), 0, RunStatus::done, "",
       test::crlf_text(binary_with_nuls()), 0, "GBK",
       "filefg: 警告：源文件含 " + std::to_string(zero_count(binary_with_nuls())) + " 个零字节\n"},
      // Read as UTF-16 after their marks.
      {"UTF-16 LE with its mark", Kind::bytes, std::string("\xFF\xFET\0i\0\r\0\n\0", 10), 0,
       RunStatus::done, "", "Ti\r\n", 0, "UTF-16LE"},
      {"UTF-16 BE with its mark", Kind::bytes, std::string("\xFE\xFF\0T\0i", 6), 0, RunStatus::done,
       "", "Ti\r\n", 0, "UTF-16BE"},
      // Every malformed byte becomes one U+FFFD, kept in its GB18030 form.
      {"malformed UTF-8 after a mark", Kind::bytes,
       kBom + "第一卷 甲\na\xC3\x28"
              "b\xE4\xB8\n\xF0\x9F\x98\xE4\xB8\xAD\n末\n",
       0, RunStatus::done, "",
       G("第一卷 甲") + "\r\na" + kFffd + "(b" + kFffd + kFffd + "\r\n" + kFffd + kFffd + kFffd +
           G("中") + "\r\n" + G("末") + "\r\n",
       0, "UTF-8", "filefg: 警告：源文件有 6 个无效字节，已各换成 U+FFFD（第一个在第 2 行）\n"},
      // No mark and not UTF-8: the bytes as they are.
      {"malformed UTF-8 without a mark", Kind::bytes, "T\xC3\x28\r\nx\xE4\r\n", 0, RunStatus::done,
       "", "T\xC3\x28\r\nx\xE4\r\n", 0, "GBK"},
  };
}

class BadSource : public ::testing::TestWithParam<SourceCase> {
 protected:
  // The source of the case inside dir, and an earlier run's output beside it.
  fs::path prepare(const TempDir& dir) {
    const SourceCase& c = GetParam();
    const fs::path source = dir / "s.txt";
    if (c.kind == Kind::folder) fs::create_directory(source);
    if (c.kind == Kind::bytes) test::write_bytes(source, c.bytes);
    fs::create_directory(dir / "s分割数据");
    test::write_bytes(dir / "s分割数据" / "old.txt", "old");
    return source;
  }
};

TEST_P(BadSource, EngineShowsTheMessageAndWritesTheText) {
  const SourceCase& c = GetParam();
  TempDir dir;
  const fs::path source = prepare(dir);
  FaultyFs fs;
  fs.read_errno = c.read_errno;
  RecordingHost host;
  const RunInputs in = test::run_inputs(source, &fs, G("第%部分//第%节//"));
  const RunResult r = run_split(in, host);

  EXPECT_EQ(r.status, c.status);
  const std::string want_message = message_for(c.message, source);
  if (want_message.empty()) {
    EXPECT_TRUE(host.messages.empty());
  } else {
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], want_message);
  }
  std::string written;
  for (const auto& [path, bytes] : fs.written) {
    EXPECT_EQ(test::read_bytes(test::settled(path, dir / "s分割数据")), bytes) << path;
    written += bytes;
  }
  EXPECT_EQ(written, c.written);
  const fs::path out = dir / "s分割数据";
  if (c.status == RunStatus::done) {
    EXPECT_FALSE(fs::exists(out / "old.txt")) << "the output folder was reset";
    EXPECT_EQ(test::read_tree(out).size(), fs.written.size());
    EXPECT_EQ(host.opened.size(), 1u);
  } else {
    EXPECT_EQ(test::read_bytes(out / "old.txt"), "old") << "nothing is touched";
    EXPECT_TRUE(fs.touched.empty());
    EXPECT_TRUE(host.opened.empty());
  }
  EXPECT_TRUE(test::strays(dir.path(), out, {source}).empty());
}

TEST_P(BadSource, CommandPrintsTheMessageAndExitCode) {
  const SourceCase& c = GetParam();
  if (c.read_errno) GTEST_SKIP() << "reads are injected into the engine only";
  // The command line takes a folder as a folder of books (tests/cli/test_batch.cpp).
  if (c.kind == Kind::folder) GTEST_SKIP() << "a folder is a batch on the command line";
  TempDir dir, logs;
  const fs::path source = prepare(dir);
  const Cli o = run_cli(logs.path(), source.string());
  EXPECT_EQ(o.code, c.cli_code) << o.err;
  const fs::path out = dir / "s分割数据";
  if (c.cli_code == 0) {
    EXPECT_EQ(o.err, c.warnings);
    EXPECT_EQ(o.out, "已写入 " + std::to_string(test::read_tree(out).size()) +
                         " 个文件（源文件编码 " + c.encoding + "）：" + out.string() + "/\n");
    std::string all;
    for (const auto& [name, bytes] : test::read_tree(out)) all += bytes;
    EXPECT_EQ(all.size(), c.written.size());
  } else {
    EXPECT_EQ(o.out, "");
    // The command line names a missing source after the message.
    const std::string message = message_for(c.message, source);
    const std::string named =
        message == G("源文件不存在，请先选择源文件!") ? ": " + source.string() : std::string();
    EXPECT_EQ(o.err, "filefg: " + shown_utf8(message) + named + "\n");
    EXPECT_EQ(test::read_bytes(out / "old.txt"), "old");
  }
  EXPECT_TRUE(test::strays(dir.path(), out, {source}).empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, BadSource, ::testing::ValuesIn(source_cases()),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A file that cannot be read as the command meets it: a file of /proc that refuses reads.
TEST(BadSourceCommand, UnreadableFileShowsItsPath) {
  const std::string source = "/proc/self/clear_refs";
  if (!fs::exists(source)) GTEST_SKIP() << "no " << source << " here";
  TempDir logs;
  const Cli o = run_cli(logs.path(), source);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "filefg: 无法读取源文件：" + source + "\n");
  EXPECT_FALSE(fs::exists("/proc/self/clear_分割数据"));
}

// One line of 100 MB: the run finishes and writes one file holding every byte. Skipped
// under valgrind with --gtest_filter=-*Huge*.
TEST(HugeLine, HundredMegabytesInOneLineAreWrittenWhole) {
  TempDir dir;
  const fs::path source = dir / "big.txt";
  std::string line = G("第一卷 长.");
  const std::string chunk = G("天下大势，分久必合，合久必分。") + "abc ";
  line.reserve(100u << 20);
  while (line.size() + chunk.size() <= (100u << 20)) line += chunk;
  test::write_bytes(source, line);
  RecordingHost host;
  RunInputs in;
  in.source = source;
  in.mark1 = G("第%卷");
  in.reset_mode = ResetMode::create_at_once;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  const auto tree = test::read_tree(r.output_folder);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, "第一卷 长.txt");
  EXPECT_EQ(tree.begin()->second.size(), line.size() + 2);
  EXPECT_TRUE(tree.begin()->second == line + "\r\n");
}

}  // namespace
}  // namespace filefg
