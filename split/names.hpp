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

}  // namespace filefg
