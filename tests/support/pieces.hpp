// Test helpers: a book held whole, split by the run's decisions into whole pieces (each its
// folders, name and lines as views into the book), and a piece handed whole to a writer.
// The run itself streams its book; tests that check the decisions or the names piece by
// piece find these easier to read.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "split/disk_sink.hpp"
#include "split/host.hpp"
#include "split/pieces.hpp"
#include "split/splitter.hpp"
#include "text/bytes.hpp"

namespace filefg {

// A finished piece of the book.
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

class PieceSink {
 public:
  virtual ~PieceSink() = default;
  virtual WriteResult write(const Piece& piece) = 0;
};

// Writes one whole piece through the writer's stream.
inline WriteResult write_piece(PieceStream& out, const Piece& piece) {
  PieceHead head;
  head.preamble = piece.preamble;
  head.level = piece.level;
  head.folders = piece.folders;
  head.name = piece.name;
  head.first_line = piece.first_line;
  if (WriteResult w = out.begin(head); !w.ok) return w;
  for (std::string_view line : piece.lines)
    if (!out.add(line, false)) break;
  return out.end();
}

namespace test_detail {

// The pieces of a book held whole, collected from the stream and handed to a PieceSink
// with their lines as views into the book.
class CollectedPieces : public PieceStream {
 public:
  CollectedPieces(std::span<const std::string_view> lines, PieceSink& sink)
      : lines_(lines), sink_(sink) {}
  WriteResult begin(const PieceHead& head) override {
    piece_.preamble = head.preamble;
    piece_.level = head.level;
    piece_.folders = head.folders;
    piece_.name = head.name;
    piece_.first_line = head.first_line;
    count_ = 0;
    return {};
  }
  bool add(std::string_view, bool) override {
    ++count_;
    return true;
  }
  WriteResult end() override {
    piece_.lines = lines_.subspan(piece_.first_line, count_);
    return sink_.write(piece_);
  }

 private:
  std::span<const std::string_view> lines_;
  PieceSink& sink_;
  Piece piece_;
  std::size_t count_ = 0;
};

}  // namespace test_detail

// The preamble and the body of one run over `lines`. A piece that cannot be written (the
// preamble too) ends the split with completed=false; so does the host's cancel, asked once
// per body line. heads, when given, holds for each line the first byte of the line trimmed,
// 0 for a line of blanks (see split_lines).
inline SplitOutcome split_book(std::span<const std::string_view> lines, const Marks& marks,
                               RunHost& host, PieceSink& sink,
                               std::span<const unsigned char> heads = {}) {
  std::size_t preamble_end = static_cast<std::size_t>(-1);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (find_plain(lines[i], "////")) {
      preamble_end = i;
      break;
    }
  if (heads.size() != lines.size()) heads = {};
  test_detail::CollectedPieces pieces(lines, sink);
  StreamSplitter splitter(marks, host, pieces, lines.size(), preamble_end);
  splitter.start();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!splitter.line(lines[i], heads.empty() ? -1 : heads[i], false)) break;
  return splitter.finish();
}

// The lines followed each by CR LF, as a piece file holds them.
inline std::string join_lines(std::span<const std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) {
    out.append(l);
    out.append("\r\n", 2);
  }
  return out;
}

}  // namespace filefg
