// Test helper: runs the checks that read an archive back with real tools (Python's zipfile
// and XML parser through check_epub.py and check_zip.py, Info-ZIP's unzip -t) and gives
// their exit code and output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace filefg::test {

struct ToolRun {
  int code = -1;
  std::string output;
};

// Runs a shell command line, its standard error joined to its output.
inline ToolRun run_tool(const std::string& command) {
  ToolRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string quoted(const std::filesystem::path& p) {
  std::string s = "'";
  for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

inline std::string python() {
  return FILEFG_PYTHON;
}
inline std::filesystem::path checker(const char* name) {
  return std::filesystem::path(FILEFG_EPUB_TESTS) / name;
}

}  // namespace filefg::test
