// A piece of the book as the run decides it, and the writer it is handed to. Keeping the
// decisions apart from the disk lets tests check them without files and lets a preview list
// the pieces without writing anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace filefg {

// How the pieces' text is written. gbk: the engine's text as it is (every character code
// page 936 has in its bytes, every other in its GB18030 form); utf8: UTF-8 without a
// byte-order mark. Every line ends with CR LF in both.
enum class OutputEncoding { gbk, utf8 };

struct WriteResult {
  bool ok = true;
  std::string target;    // the path written or attempted (code page 936), for messages
  std::string error;     // the reason, when !ok
  std::error_code code;  // the system's error behind it, when there is one
};

// A piece as the streaming run hands it on: its head once its name is final, then its
// lines as they come, then its end.
struct PieceHead {
  bool preamble = false;
  bool contents = false;  // the table of contents of a run by plan: "目录" at the top
  int level = 0;
  std::vector<std::string> folders;
  // The line of the heading that named each folder: two volumes (or two chapters of one
  // volume) of the same name are two folders, the later one with " (2)".
  std::vector<std::size_t> folder_lines;
  std::string name;
  std::size_t first_line = 0;  // index of its first line among the source lines
};

class PieceStream {
 public:
  virtual ~PieceStream() = default;
  // A new piece; its file is opened (or its record begun).
  virtual WriteResult begin(const PieceHead& head) = 0;
  // One line of the piece begun last; crlf tells that the two bytes behind the view are
  // CR LF, so that line and break may be taken in one copy. False when the piece can no
  // longer be written; end() then tells why.
  virtual bool add(std::string_view line, bool crlf) = 0;
  // The piece is complete.
  virtual WriteResult end() = 0;
};

}  // namespace filefg
