// The EPUB form of a split run (RunInputs::format == OutputFormat::epub): the pieces the run
// decides go into one EPUB book beside the source (split/epub_stream.hpp) instead of the
// folder tree. run_split calls it once the inputs are checked and the book is open and
// surveyed; nothing has been touched by then.
//
// The book is written into a hidden file beside its target, under the target's hidden names
// (hidden_prefix_for of the .epub, as a folder's) and with their lock, and renamed into place
// only when every piece is in it: a run that fails, is cancelled or is killed leaves the
// previous .epub as it was, and the next run removes what a killed one left. A folder at the
// target is refused before the book is read.
#pragma once

#include "platform/fs.hpp"
#include "source/book.hpp"
#include "split/host.hpp"
#include "split/run.hpp"

namespace filefg {

// Fills in the result (status, message, counts) and tells the host what failed, as run_split
// does. May throw std::bad_alloc; the hidden file then goes as the stack unwinds.
void run_epub(const RunInputs& in, RunHost& host, FileSystem& fs, OpenedBook& book,
              RunResult& result);

}  // namespace filefg
