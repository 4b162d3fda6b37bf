// The run's pieces as one EPUB book instead of a folder tree: a PieceStream that hands
// each piece to the EPUB builder (epub/epub_builder.hpp) as the run's state machine
// decides it, and writes the archive into a held hidden file (platform/fs.hpp FileHold),
// which the caller puts in place once finish() is ok.
//
// The contents follow the tree the folder run writes for the same pieces: a piece is an
// entry under the entries of its folders, and a piece and the folder of the same heading (a
// volume's file and its chapters' folder: the same name, named by the same line) are one
// entry, so 卷 > 章 > 节 nest as the folders do. A folder that has no piece of its own
// before it (a volume heading carried into its first chapter) becomes an entry of its own,
// linked to that chapter's file. Two volumes of the same name are two entries, each with
// its own chapters, as the folder run gives the second one's folder " (2)"; the entries keep
// the headings' own names (the characters a file name cannot hold too).
//
// In each file, the line a piece's name was made from is its heading (<h1>..<h3> by its
// level; the preamble's and a level-0 piece's too), as is the line of a folder entry
// carried into it; every other line is a paragraph. The line is found by cleaning the
// piece's first lines as the run cleans a heading into a name; a piece whose name names
// nothing, or whose line is not among its first kHeadingSearch lines, has no heading.
//
// Memory: the builder's, plus a 1 MiB write buffer. Not thread-safe; one book per object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_builder.hpp"
#include "platform/fs.hpp"
#include "split/pieces.hpp"

namespace filefg {

class EpubStream : public PieceStream {
 public:
  // Lines of a piece searched for its heading line.
  static constexpr std::size_t kHeadingSearch = 256;

  // out: the hidden file the archive goes into, from its first byte; it must outlive the
  // stream. shown: the path the messages name (code page 936), the .epub the user will
  // find. book_name: the book's file name without its extension (code page 936), the title
  // when the book has neither a preamble nor text before its first heading, or when that
  // piece's name names nothing.
  EpubStream(FileHold& out, std::string shown, std::string book_name,
             const EpubOptions& options = {});
  ~EpubStream() override;

  WriteResult begin(const PieceHead& head) override;
  bool add(std::string_view line, bool crlf) override;
  WriteResult end() override;

  // The contents and the package, then the archive's last bytes into the file. ok, or the
  // first failure. Later calls give the same result.
  WriteResult finish();

  std::size_t pieces_done() const { return pieces_done_; }
  const EpubBuilder& builder() const { return *builder_; }

 private:
  class FileSink;
  struct Wanted {
    std::string name;  // as the run named it
    int level;
    bool own;  // the piece's own name, not a folder's
  };
  // An entry that later pieces may nest in: the name of its folder or file, and the line
  // of the heading that named it (kNoLine: not known).
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
  struct Open {
    std::string name;
    std::size_t line;
    bool holds(std::string_view folder, std::size_t folder_line) const {
      return folder == name && (line == kNoLine || folder_line == kNoLine || line == folder_line);
    }
  };
  WriteResult result() const;
  // The line cleaned as the run cleans a heading into a name; empty when it names nothing.
  static std::string cleaned(std::string_view line);

  std::unique_ptr<FileSink> sink_;
  std::unique_ptr<EpubBuilder> builder_;
  std::string shown_;
  std::string book_name_;
  std::string title_;           // the preamble's name (or the first piece's: begin())
  bool begun_ = false;          // a piece was begun
  std::vector<Open> open_;      // the entries the next piece may nest in, outermost first
  std::vector<Wanted> wanted_;  // heading lines still looked for in this piece
  std::size_t searched_ = 0;    // lines of this piece looked at
  std::size_t first_line_ = 0;  // the source line of this piece's first line
  std::size_t added_ = 0;       // lines of this piece so far
  std::size_t pieces_done_ = 0;
  bool finished_ = false;
  WriteResult final_;
};

}  // namespace filefg
