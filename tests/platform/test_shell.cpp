// Opening in the shell: the target reaches the opener as one argument, untouched by any
// shell; the opener's output goes nowhere; no child is left behind; a missing opener is
// reported.
#include "platform/shell.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "hosts.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;

class OpenInShell : public testing::Test {
 protected:
  test::TempDir dir;
  fs::path record = dir / "argv.txt";

  void SetUp() override {
    const fs::path script = dir / "opener.sh";
    // Records the argument count, each argument, and where its standard output goes;
    // written under another name first so a half-written record is never read.
    test::write_bytes(script,
                      "#!/bin/sh\n"
                      "echo noise\n"
                      "out=$(readlink /proc/$$/fd/1)\n"
                      "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;"
                      " printf '%s\\n' \"$out\"; } > '" +
                          record.string() +
                          ".tmp'\n"
                          "mv '" +
                          record.string() + ".tmp' '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    setenv("FILEFG_OPENER", script.c_str(), 1);
  }
  void TearDown() override { unsetenv("FILEFG_OPENER"); }

  std::string wait_for_record() {
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return test::read_bytes(record);
  }
};

TEST_F(OpenInShell, TargetIsOneArgumentUntouched) {
  const fs::path canary = dir / "pwned";
  const std::string target = (dir / "folder with  blanks").string() + "/$(touch " +
                             canary.string() + ") `id` 'q' \"d\"; * \xE4\xB8\xAD";
  ASSERT_TRUE(open_in_shell(target));
  const std::string got = wait_for_record();
  ASSERT_FALSE(got.empty()) << "the opener did not run";
#ifdef __linux__
  EXPECT_EQ(got, "1\n[" + target + "]\n/dev/null\n");
#else
  EXPECT_EQ(got.substr(0, target.size() + 5), "1\n[" + target + "]\n");
#endif
  EXPECT_FALSE(fs::exists(canary));
}

TEST_F(OpenInShell, LeavesNoChildBehind) {
  ASSERT_TRUE(open_in_shell(dir.path().string()));
  // The short-lived child has been waited for and the opener is not ours: there is no
  // child of this process to wait for, finished or not.
  int status;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  wait_for_record();
}

TEST_F(OpenInShell, MissingOpenerIsReported) {
  setenv("FILEFG_OPENER", (dir / "no-such-opener").c_str(), 1);
  EXPECT_FALSE(open_in_shell(dir.path().string()));
  setenv("FILEFG_OPENER", "filefg-no-such-opener-on-the-path", 1);
  EXPECT_FALSE(open_in_shell(dir.path().string()));
}

}  // namespace
}  // namespace filefg

#endif
