// Test hosts and sinks: a host that records what the run showed, a sink that keeps the
// pieces in memory, a temporary folder, and small file helpers.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pieces.hpp"
#include "split/host.hpp"

namespace filefg::test {

class RecordingHost : public RunHost {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> progress;  // phase texts
  std::vector<std::filesystem::path> opened;
  std::vector<std::chrono::milliseconds> pauses;
  int shown = 0, hidden = 0, events = 0, lines_seen = 0, numbering_reads = 0;
  bool number = false;

  void message(std::string_view t) override { messages.emplace_back(t); }
  bool numbering() override {
    ++numbering_reads;
    return number;
  }
  void show_progress() override { ++shown; }
  void hide_progress() override { ++hidden; }
  void progress_text(std::string_view t) override { progress.emplace_back(t); }
  void line_progress(std::size_t, std::size_t, std::string_view) override { ++lines_seen; }
  void let_events_run() override { ++events; }
  void pause(std::chrono::milliseconds ms) override { pauses.push_back(ms); }
  void open_folder(const std::filesystem::path& f) override { opened.push_back(f); }
};

struct StoredPiece {
  bool preamble;
  int level;
  std::vector<std::string> folders;
  std::string name;
  std::vector<std::string> lines;
  std::size_t first_line;
};

class MemorySink : public PieceSink {
 public:
  std::vector<StoredPiece> pieces;
  int fail_at = -1;  // index of the write that fails, -1 for none

  WriteResult write(const Piece& p) override {
    WriteResult r;
    r.target = p.name + ".txt";
    if (static_cast<int>(pieces.size()) == fail_at) {
      r.ok = false;
      r.error = "injected";
      return r;
    }
    pieces.push_back({p.preamble, p.level, p.folders, p.name,
                      std::vector<std::string>(p.lines.begin(), p.lines.end()), p.first_line});
    return r;
  }
};

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("filefg-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // s is UTF-8, as every name in the tests; Windows would read a narrow name in its ANSI
  // code page.
  std::filesystem::path operator/(const std::string& s) const {
#ifdef _WIN32
    return path_ / std::filesystem::path(std::u8string(s.begin(), s.end()));
#else
    return path_ / s;
#endif
  }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// True when p is `folder` or lies below it, compared name by name after normalising.
// Both are parsed afresh from their text: a path grown with += from one that ends in a
// separator can carry a wrong list of names (seen with GCC 12's library), which would
// hide a name from the comparison.
inline bool inside(const std::filesystem::path& p, const std::filesystem::path& folder) {
  const std::filesystem::path a = std::filesystem::path(folder.native()).lexically_normal();
  const std::filesystem::path b = std::filesystem::path(p.native()).lexically_normal();
  auto i = a.begin(), j = b.begin();
  for (; i != a.end(); ++i, ++j) {
    if (i->empty()) continue;  // a trailing separator
    if (j == b.end() || *i != *j) return false;
  }
  return true;
}

namespace detail {

// The output folder without its trailing separator.
inline std::filesystem::path output_path(const std::filesystem::path& out) {
  std::filesystem::path folder = std::filesystem::path(out.native()).lexically_normal();
  return folder.has_filename() ? folder : folder.parent_path();
}

// p relative to the output folder's parent, when its first name is one of the hidden
// folders a run works in beside the output folder: "." and the output folder's name (or,
// when that is long, its beginning), ".", then "partial-" or "old-" and a suffix of the
// run's own (digits, hexadecimal digits and dashes).
inline std::filesystem::path in_work_folder(const std::filesystem::path& p,
                                            const std::filesystem::path& out) {
  const std::filesystem::path folder = output_path(out);
  const std::filesystem::path rel =
      std::filesystem::path(p.native()).lexically_normal().lexically_relative(folder.parent_path());
  if (rel.empty() || *rel.begin() == "..") return {};
  const std::string first = rel.begin()->string();
  const std::string name = folder.filename().string();
  for (const char* tag : {".partial-", ".old-"}) {
    const std::size_t at = first.rfind(tag);
    if (at == std::string::npos || at < 2 || first[0] != '.') continue;
    const std::string suffix = first.substr(at + std::string(tag).size());
    if (name.compare(0, at - 1, first, 1, at - 1) == 0 && !suffix.empty() &&
        suffix.find_first_not_of("0123456789abcdef-") == std::string::npos)
      return rel;
  }
  return {};
}

}  // namespace detail

// True when p lies in the output folder `out` or in one of the hidden folders a run works
// in beside it.
inline bool inside_output(const std::filesystem::path& p, const std::filesystem::path& out) {
  return inside(p, out) || !detail::in_work_folder(p, out).empty();
}

// Where a file written into a run's hidden folder lies once the new tree has taken the
// output folder's place.
inline std::filesystem::path settled(const std::filesystem::path& p,
                                     const std::filesystem::path& out) {
  const std::filesystem::path rel = detail::in_work_folder(p, out);
  if (rel.empty()) return p;
  std::filesystem::path r = detail::output_path(out);
  for (auto it = std::next(rel.begin()); it != rel.end(); ++it) r /= *it;
  return r;
}

// The manifest a run leaves at the top of its output folder.
inline constexpr const char* kManifest = ".filefg-manifest";

// Every regular file below root, as relative UTF-8 path -> bytes; the manifest a run leaves
// at the top is not one of the book's files and is left out.
inline std::map<std::string, std::string> read_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (rel != kManifest) out[rel] = read_bytes(e.path());
  }
  return out;
}

}  // namespace filefg::test
