// --plan: the heading plan of a book, printed for the user or as a JSON document.
#pragma once

#include <filesystem>

#include "encoding/source_encoding.hpp"

namespace filefg::cli {

// Prints the plan of the book at `source` (read in `encoding`, or detected): comment lines
// beginning with "#" (the book, its encoding, its lines, the count of each level), then one
// row per heading: its line in the book (from 1), its level (1, 2, 3, or C for a table of
// contents) and the line as it stands, tab-separated; with json, one JSON document. 0, or 1
// when the book cannot be read or has no heading (a message on stderr says which).
int print_plan(const std::filesystem::path& source, SourceEncoding encoding, bool json);

}  // namespace filefg::cli
