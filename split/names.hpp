// Text operations of the run that shape names: the bounded case-insensitive replace-all
// and the cleaning of a heading line into a file or folder name.
#pragma once

#include <string>
#include <string_view>

namespace filefg {

// Replaces every occurrence of target (ASCII case ignored, character-aware) by the
// replacement, pass after pass while the text still holds the target: at most 8 passes,
// or 1 when the replacement itself holds the target.
std::string repl_substr(std::string_view target, std::string_view replacement,
                        std::string_view text);

// A heading line made into a name: full-width blanks and question marks removed, cut
// before the first "?", ".", "," and "。", trimmed, tabs "*" "/" "\" removed. May be empty.
std::string filetoright(std::string_view line);

}  // namespace filefg
