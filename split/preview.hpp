// The preview of a split run: the pieces the run would write, each with its level, its
// first line, its number of lines and its path below the output folder, found by running
// the run's own decisions and writer over a file system that writes nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fs.hpp"
#include "split/run.hpp"

namespace filefg {

// A file system that reads from another one and records what would be written instead of
// writing it: nothing is created, written, renamed or deleted. Folders and files it has
// "made" exist for later questions; below `fresh_root`, when given, nothing else does, as
// in the new folder a run writes into.
class DryFileSystem : public FileSystem {
 public:
  explicit DryFileSystem(FileSystem& real, std::filesystem::path fresh_root = {});

  bool file_exists(const std::filesystem::path& p) override;
  bool dir_exists(const std::filesystem::path& p) override;
  FileKind kind(const std::filesystem::path& p) override;
  std::error_code create_dirs(const std::filesystem::path& p) override;
  std::error_code write_file(const std::filesystem::path& p, std::string_view bytes) override;
  std::string read_file(const std::filesystem::path& p, std::error_code& ec) override;
  std::error_code remove_tree(const std::filesystem::path& p,
                              const std::function<void()>& tick = {}) override;
  std::error_code rename(const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
  std::error_code exchange(const std::filesystem::path& a, const std::filesystem::path& b) override;
  std::vector<std::filesystem::path> list_folder(const std::filesystem::path& p,
                                                 std::error_code& ec) override;

  // Every file written, in order.
  const std::vector<std::filesystem::path>& written() const { return written_; }

 private:
  bool below_fresh_root(const std::filesystem::path& p) const;

  FileSystem& real_;
  // Native form (UTF-16 on Windows), ending with a separator; empty: none.
  std::filesystem::path::string_type fresh_root_;
  std::vector<std::filesystem::path> written_;
  // Native forms: looked up once per piece, so no path is parsed for it.
  std::unordered_set<std::filesystem::path::string_type> files_, dirs_;
};

struct PreviewPiece {
  bool preamble = false;
  bool contents = false;       // a plan's table of contents, "目录" at the top (level 0)
  int level = 0;               // 0..3: the level of the heading that opened the piece
  std::size_t first_line = 0;  // in the book, from 1
  std::size_t line_count = 0;
  std::string first_text;  // its first line, code page 936
  std::string path;        // below the output folder, code page 936, folders joined by "/"
};

struct PreviewResult {
  RunStatus status = RunStatus::done;
  std::string message;  // what the run would have shown, code page 936; empty on done
  std::filesystem::path output_folder;
  std::size_t book_lines = 0;
  std::vector<PreviewPiece> pieces;
};

// The pieces a run with these inputs would write, in order. Reads the source; writes,
// deletes and creates nothing, whether or not the output folder exists.
PreviewResult preview_split(const RunInputs& in, bool numbering);

}  // namespace filefg
