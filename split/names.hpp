// The cleaning of a heading line into a file or folder name, and the replace-all it is
// built on.
#pragma once

#include <string>
#include <string_view>

#include "text/replace.hpp"

namespace filefg {

// A heading line made into a name: full-width blanks and question marks removed, cut
// before the first "?", ".", "," and "。", trimmed, tabs "*" "/" "\" removed. May be empty.
std::string filetoright(std::string_view line);

// How many of the line's first bytes can reach its name once every "?" of it is a blank:
// the bytes before its first ".", "," and "。". filetoright of those bytes is filetoright of
// the whole line, "?" made blanks in both.
std::size_t name_reach(std::string_view line) noexcept;

}  // namespace filefg
