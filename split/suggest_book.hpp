// Suggested marks for a book, checked by running the split decisions with them in memory:
// a proposal that would not cut the book at its headings sinks or is dropped.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "heading/suggest.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"

namespace filefg {

// The proposals over the book's lines (as the run makes them), best first, at most four:
// the choice and three alternatives.
std::vector<Suggestion> suggest_marks(std::span<const std::string_view> lines,
                                      std::span<const unsigned char> heads,
                                      const SuggestOptions& options = {});

struct BookSuggestion {
  RunStatus status = RunStatus::done;  // source_missing or source_unreadable, else done
  std::string message;                 // code page 936; empty on done
  std::size_t book_lines = 0;
  std::vector<Suggestion> proposals;  // empty: no heading style found
};

// Loads the book and suggests its marks. Reads the source only.
BookSuggestion suggest_for_book(const std::filesystem::path& source,
                                const SuggestOptions& options = {}, FileSystem* fs = nullptr);

}  // namespace filefg
