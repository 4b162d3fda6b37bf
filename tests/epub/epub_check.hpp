// Test helper: runs the checks that read an archive back with real tools (Python's zipfile
// and XML parser through check_epub.py and check_zip.py, Info-ZIP's unzip -t) and gives
// their exit code and output; check_epub() reads an EPUB's text back against its book.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/engine_text.hpp"
#include "text/bytes.hpp"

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

// What a section says for a line of engine text: its UTF-8, the controls XML cannot hold
// as their pictures.
inline std::string read_back(std::string_view engine) {
  std::string u;
  engine_to_utf8(engine, u);
  std::string out;
  for (char c : u) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
      out += std::string("\xE2\x90") + static_cast<char>(0x80 + c);
    else
      out += c;
  }
  return out;
}

// check_epub.py over the book; lines: the book's lines (engine text), which its sections
// should say in order. The run hands on every line of the book but the preamble's "////".
inline ToolRun check_epub(const std::filesystem::path& epub, const std::vector<std::string>& lines,
                          const std::string& extra = {}) {
  const std::filesystem::path want = epub.parent_path() / (epub.filename().string() + ".lines");
  {
    std::ofstream f(want, std::ios::binary);
    bool mark_seen = false;
    for (const std::string& l : lines) {
      if (!mark_seen && find_plain(l, "////")) {
        mark_seen = true;
        continue;
      }
      f << read_back(l) << '\n';
    }
  }
  ToolRun r = run_tool(python() + " " + quoted(checker("check_epub.py")) + " " + quoted(epub) +
                       " --lines " + quoted(want) + " " + extra);
  std::filesystem::remove(want);
  return r;
}

}  // namespace filefg::test
