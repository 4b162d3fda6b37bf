// Suggested marks for a book, checked by running the split decisions with them in memory:
// a proposal that would not cut the book at its headings sinks or is dropped.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/source_encoding.hpp"
#include "plan/suggest.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"
#include "split/splitter.hpp"

namespace filefg {

// The proposals over the lines of a book that may matter to them (as the run reads them),
// best first, at most four: the choice and three alternatives. preamble_end is the index
// of the line holding "////" (npos when none), which `book` must hold.
std::vector<Suggestion> suggest_marks(const HeadingLines& book, std::size_t preamble_end,
                                      const SuggestOptions& options = {});

// The same over every line of a book held whole.
std::vector<Suggestion> suggest_marks(std::span<const std::string_view> lines,
                                      const SuggestOptions& options = {});

struct BookSuggestion {
  RunStatus status = RunStatus::done;  // source_missing, source_not_regular,
                                       // source_unreadable or source_changed, else done
  std::string message;                 // code page 936; empty on done
  std::size_t book_lines = 0;
  std::vector<Suggestion> proposals;  // empty: no heading style found
};

// Reads the book in blocks, never whole, and suggests its marks. Reads the source only.
// encoding: the book's, or automatic to detect it as the run does.
BookSuggestion suggest_for_book(const std::filesystem::path& source, FileSystem& fs,
                                const SuggestOptions& options = {},
                                SourceEncoding encoding = SourceEncoding::automatic);

namespace detail {

// A piece a run writes: the book index of its first line and the level of its heading
// (0 for the text before the first heading, kContentsRow with `contents` for a plan's
// table of contents).
struct PieceStart {
  std::size_t line = 0;
  int level = 0;
  bool contents = false;
  friend bool operator==(const PieceStart&, const PieceStart&) = default;
};

// The body pieces (the preamble aside) that a run with `marks` writes over the book whose
// lines that may matter `book` holds. A plan in the marks names book lines, each of which
// `book` must hold.
std::vector<PieceStart> piece_heads(const HeadingLines& book, std::size_t preamble_end,
                                    const Marks& marks);

// The first line index of each body piece that a run with `marks` writes over the book
// whose lines that may matter `book` holds: the split decisions fed those lines, with at
// most two blank lines standing for the lines between them (the decisions only ask
// whether two or more body lines follow a heading).
std::vector<std::size_t> piece_starts(const HeadingLines& book, std::size_t preamble_end,
                                      const Marks& marks);

}  // namespace detail

}  // namespace filefg
