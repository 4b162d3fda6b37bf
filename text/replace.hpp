// The bounded case-insensitive replace-all of code page 936 text, shared by the cleaning of
// names and the reading of numerals.
#pragma once

#include <string>
#include <string_view>

namespace filefg {

// Replaces every occurrence of target (ASCII case ignored, character-aware) by the
// replacement, pass after pass while the text still holds the target: at most 8 passes,
// or 1 when the replacement itself holds the target.
std::string repl_substr(std::string_view target, std::string_view replacement,
                        std::string_view text);

}  // namespace filefg
