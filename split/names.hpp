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

// The characters of a title that can reach its name: a name is at most 255 units long (a
// character is at least one), and the numbering may shorten what stands before its chapter
// word; past that, a heading of any length adds nothing to its name.
inline constexpr std::size_t kTitleChars = 255 + 64;

// How many of the line's first bytes a title keeps: those of name_reach, and no more than
// hold the first kTitleChars characters the cleaning keeps (blanks, tabs, "*", "/", "\",
// full-width blanks and question marks are removed or trimmed; "?" is a blank), cut after a
// character that is not a blank. A line of a gigabyte with no cut mark is not copied whole.
std::size_t title_reach(std::string_view line) noexcept;

}  // namespace filefg
