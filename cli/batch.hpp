// Many books in one command: the books named on the command line and those found in the
// folders named, each split as if it were alone, several at once, with one summary line per
// book and a closing count.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "split/run.hpp"

namespace filefg::cli {

struct BatchBook {
  std::filesystem::path path;  // native path of the book
  std::string shown;           // the book as the user named it (or its folder and the path below)
};

struct BatchList {
  std::vector<BatchBook> books;
  std::vector<std::string> notes;  // folders that could not be read or held no book (UTF-8)
};

// The books of the arguments (UTF-8, as typed). An argument that is no folder is a book as it
// is (one that does not exist is reported by its run). A folder gives its files whose names
// end in ".txt" in any case, in the order of their names, and with `recurse` those of its
// subfolders after them; entries whose names begin with "." (the runs' hidden files and
// folders among them), links to folders, and the output folder of a book beside it are
// passed over. A book named twice (the same file) is taken once, where it comes first.
BatchList collect_books(const std::vector<std::string>& args, bool recurse);

struct BatchOptions {
  RunInputs in;            // every book's inputs but its source
  bool automatic = false;  // --auto: each book's own heading plan (or marks) decided for it
  bool numbering = true;
  // The marks are the defaults: a book they take no heading in is told to try --auto.
  bool default_marks = false;
  bool quiet = false;  // no line on stdout for a book that went well, nor the closing count
  unsigned jobs = 1;   // books split at once
  // Nonzero once the user asked to stop (the signal's number): every run then stops as a
  // single run does, keeping the previous output, and no other book is begun.
  const std::atomic<int>* stop = nullptr;
};

// Splits the books, `jobs` at a time; one failing book stops no other. As each book ends, in
// the order of the list, one line "BOOK：N 个文件" on stdout (for an EPUB, "BOOK：电子书，N
// 个部分"), or "BOOK：" and what went wrong on stderr; then the closing count. The exit status
// is the worst of the books': 0 all written, 1 one failed, 128 + the signal when cancelled.
int run_batch(const std::vector<BatchBook>& books, const BatchOptions& options);

}  // namespace filefg::cli
