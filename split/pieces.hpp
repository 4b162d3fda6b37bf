// A finished piece of the book as the run decides it, and the writer it is handed to.
// Keeping the decisions apart from the disk lets tests check them without files and lets
// a preview list the pieces without writing anything.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

struct Piece {
  bool preamble = false;
  int level = 0;  // 0..3: the level of the heading that opened the piece
  // Folder names below the output folder, outermost first (0, 1 or 2 of them; an empty
  // volume or chapter name adds no folder level).
  std::vector<std::string> folders;
  std::string name;                         // file name without ".txt"; may be empty
  std::span<const std::string_view> lines;  // raw lines, in book order
  std::size_t first_line = 0;               // index of lines[0] among the source lines
};

struct WriteResult {
  bool ok = true;
  std::string target;  // the path written or attempted (code page 936), for messages
  std::string error;   // the reason, when !ok
};

class PieceSink {
 public:
  virtual ~PieceSink() = default;
  virtual WriteResult write(const Piece& piece) = 0;
};

}  // namespace filefg
