// The command line's ways of finding the marks before anything is written: --suggest,
// the --list preview, and the warnings about marks that take nothing.
#pragma once

#include <filesystem>
#include <string>

#include "split/run.hpp"

namespace filefg::cli {

// --suggest: prints the proposed marks (or, with json, one JSON document). 0, or 1 when the
// book cannot be read or shows no heading style.
int print_suggestion(const std::filesystem::path& source, SourceEncoding encoding, bool json);

// --list: prints the pieces the run would write; totals on stderr. 0 or 1.
int print_list(const RunInputs& in, bool numbering, bool json);

// Warnings on stderr before a run: text of mark 3 that no rule takes and, when check_book
// is set, each given mark that takes no line of the book.
void warn_about_marks(const RunInputs& in, bool check_book);

// After a run given no mark that found no heading: a hint with the suggested marks.
void hint_marks(const std::filesystem::path& source, SourceEncoding encoding);

// The marks as options ready to paste into a shell, in UTF-8.
std::string marks_as_options(const std::string& mark1, const std::string& mark2,
                             const std::string& mark3, bool match_case);

}  // namespace filefg::cli
