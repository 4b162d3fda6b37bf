// Running the filefg binary from a test: arguments quoted for the shell, no standard
// input, standard output and error caught in files. The including test defines
// FILEFG_CLI_PATH, the binary's path.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts.hpp"

namespace filefg::test {

struct Cli {
  int code;
  std::string out, err;
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// env: assignments put before the command ("NAME=value"), or empty.
inline Cli run_filefg(const std::filesystem::path& logs, const std::vector<std::string>& args,
                      const std::string& env = "") {
  std::string cmd = env + " " + quote(FILEFG_CLI_PATH);
  for (const auto& a : args) cmd += " " + quote(a);
  const auto out = logs / "stdout", err = logs / "stderr";
  cmd += " </dev/null >" + quote(out.string()) + " 2>" + quote(err.string());
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_bytes(out), read_bytes(err)};
}

}  // namespace filefg::test
