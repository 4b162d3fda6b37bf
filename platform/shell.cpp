// Opening a folder or an address with the desktop's associated program. On POSIX the
// opener (xdg-open, or open on macOS; FILEFG_OPENER names another program) is started
// with the target as its single argument, never through a shell, with its output sent
// to /dev/null. It is started from a short-lived child that this process waits for, so
// the opener belongs to init once that child ends and no zombie is left behind.
#include "platform/shell.hpp"

#include "platform/fs.hpp"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;
#endif

namespace filefg {

#ifdef _WIN32

// The target is handed to the shell as UTF-16.
bool open_in_shell(const std::filesystem::path& target) {
  const HINSTANCE r =
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

// The target arrives as UTF-8.
bool open_in_shell(const std::string& native_target) {
  return open_in_shell(path_from_utf8(native_target));
}

#else

bool open_in_shell(const std::string& native_target) {
  const char* opener = std::getenv("FILEFG_OPENER");
  if (!opener || !*opener) {
#ifdef __APPLE__
    opener = "open";
#else
    opener = "xdg-open";
#endif
  }

  // Everything the child needs is made here, before the fork: the child only spawns and
  // exits.
  std::string prog = opener;
  std::string target = native_target;
  char* argv[] = {prog.data(), target.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // The opener starts with no blocked signals and default handling of the ones a GUI
  // process may ignore.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  bool started = false;
  const pid_t child = fork();
  if (child == 0) {
    pid_t opener_pid;
    const int rc = posix_spawnp(&opener_pid, argv[0], &actions, &attr, argv, environ);
    _exit(rc == 0 ? 0 : 127);
  }
  if (child > 0) {
    int status = 0;
    pid_t w;
    do {
      w = waitpid(child, &status, 0);
    } while (w < 0 && errno == EINTR);
    started = w == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

bool open_in_shell(const std::filesystem::path& target) {
  return open_in_shell(target.native());
}

#endif

}  // namespace filefg
