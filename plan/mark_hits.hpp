// Whether the marks a run is given take any line of the book: the warning of the command
// line and the window's question before a run that would write the whole book as one file.
#pragma once

#include <filesystem>

#include "encoding/source_encoding.hpp"
#include "platform/fs.hpp"
#include "split/splitter.hpp"

namespace filefg {

// Which marks take at least one line of the book (an empty mark 2 or 3 counts as taking
// one). The book is read in blocks, and no further than the line that leaves no mark
// untaken. `read` is false when the book could not be read to the end; the run says why.
struct MarkHits {
  bool read = false;
  bool mark1 = false, mark2 = false, mark3 = false;
};
MarkHits find_mark_hits(const std::filesystem::path& source, FileSystem& fs, const Marks& marks,
                        SourceEncoding encoding = SourceEncoding::automatic);

}  // namespace filefg
