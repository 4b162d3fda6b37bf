// The filefg command killed with SIGKILL part of the way through a book: the previous
// output is intact byte for byte, the run's hidden folder is all it leaves, and the next
// run succeeds, removes that folder and puts its own tree in place. (A run over a book of
// 100 MB is tests/hardening/kill_mid_run.sh.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "cli_runner.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::G;
using test::TempDir;

// Many small chapters: the run spends its time writing files, so it can be caught while
// it writes.
std::string many_chapters(int volumes, int chapters) {
  std::string book = G("书") + "\r\n////\r\n";
  const std::string text = G("天下大势，分久必合，合久必分。") + "\r\n";
  for (int v = 1; v <= volumes; ++v) {
    book += G("第" + std::to_string(v) + "卷") + "\r\n";
    for (int c = 1; c <= chapters; ++c)
      book += G("第" + std::to_string(c) + "章") + "\r\n" + text + text;
  }
  return book;
}

// At least n files below p.
bool holds_files(const fs::path& p, int n) {
  std::error_code ec;
  int found = 0;
  for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && ++found >= n) return true;
  return false;
}

TEST(KilledRun, PreviousOutputStaysAndTheNextRunCleansUp) {
  TempDir dir, logs;
  const fs::path source = dir / "b.txt";
  test::write_bytes(source, many_chapters(100, 150));
  const fs::path out = dir / "b分割数据";

  // The previous output: one file per volume, no chapters.
  ASSERT_EQ(test::run_filefg(logs.path(), {"-q", "--mark2", "", source.string()}).code, 0);
  const auto before = test::read_tree(out);
  ASSERT_EQ(before.size(), 101u);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(FILEFG_CLI_PATH, FILEFG_CLI_PATH, "-q", source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The run's hidden folder: ".b分割数据.partial-" and a suffix of the run's own.
  const std::string hidden = ".b分割数据.partial-" + std::to_string(pid) + "-";
  fs::path partial;
  bool caught = false;
  for (int i = 0; i < 20000 && !caught; ++i) {
    std::error_code ec;
    if (partial.empty())
      for (const auto& e : fs::directory_iterator(dir.path(), ec))
        if (e.path().filename().string().compare(0, hidden.size(), hidden) == 0) partial = e.path();
    caught = !partial.empty() && holds_files(partial, 20);
    if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(caught) << "the run was not seen writing";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

  EXPECT_EQ(test::read_tree(out), before) << "the previous output changed";
  EXPECT_TRUE(fs::is_directory(partial)) << "the killed run left its hidden folder";

  const test::Cli next = test::run_filefg(logs.path(), {"-q", source.string()});
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_FALSE(fs::exists(partial));
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_TRUE(e.path() == source || e.path() == out) << e.path();
  }
  EXPECT_EQ(entries, 2u);
  const auto after = test::read_tree(out);
  EXPECT_EQ(after.size(), 1u + 100u * 150u);  // a volume heading opens its first chapter
  EXPECT_EQ(after.count("第1卷/第150章.txt"), 1u);
}

}  // namespace
}  // namespace filefg
