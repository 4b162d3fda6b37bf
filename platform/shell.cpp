// Opening a folder or an address with the desktop's associated program. On POSIX the
// opener (xdg-open, or open on macOS; FILEFG_OPENER names another program) is found on the
// PATH and started with the target as its single argument, with its output sent to
// /dev/null. This process never forks (another thread may hold a lock the copy would
// keep): it spawns a short-lived /bin/sh that starts the opener in the background and
// ends, and waits for that shell, so the opener belongs to init and no zombie is left
// behind. The shell's script is a constant; the opener and the target reach it as its
// positional parameters, which it never reads as commands.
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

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

namespace {

bool executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path: the name itself when it holds a "/", else the first executable of
// that name in a folder of PATH; empty when there is none.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = end > at ? dirs.substr(at, end - at) : std::string(".");
    const std::string candidate = dir + "/" + name;
    if (executable(candidate)) return candidate;
    at = end + 1;
  }
  return {};
}

}  // namespace

bool open_in_shell(const std::string& native_target) {
  const char* opener = std::getenv("FILEFG_OPENER");
  if (!opener || !*opener) {
#ifdef __APPLE__
    opener = "open";
#else
    opener = "xdg-open";
#endif
  }
  std::string prog = find_program(opener);
  if (prog.empty()) return false;

  // $0 is the opener, $1 the target; the shell starts the one with the other in the
  // background and ends at once.
  std::string sh = "/bin/sh", dash_c = "-c", script = "\"$0\" \"$1\" & exit 0";
  std::string target = native_target;
  char* argv[] = {sh.data(), dash_c.data(), script.data(), prog.data(), target.data(), nullptr};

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
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, &attr, argv, environ) == 0) {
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
