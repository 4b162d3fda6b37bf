// repl_substr: every occurrence replaced, pass after pass, with a bound on the passes.
#include "text/replace.hpp"

#include "text/bytes.hpp"

namespace filefg {

namespace {

// One pass: every occurrence of the lowered target, left to right, replaced; the scan goes
// on behind each occurrence, searching the rest of the text as a text of its own.
std::string replace_pass(std::string_view target, std::string_view replacement,
                         std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string_view rest = text;
  while (std::size_t pos = find_char_folded(rest, target)) {
    out.append(rest.substr(0, pos - 1));
    out.append(replacement);
    rest.remove_prefix(pos - 1 + target.size());
  }
  out.append(rest);
  return out;
}

}  // namespace

std::string repl_substr(std::string_view target, std::string_view replacement,
                        std::string_view text) {
  if (text.empty()) return {};
  const std::string lowered_target = to_lower_ascii(target);
  const int limit = find_char_folded(replacement, lowered_target) ? 1 : 8;
  std::string result(text);
  for (int passes = 0; passes < limit && find_char_folded(result, lowered_target); ++passes)
    result = replace_pass(lowered_target, replacement, result);
  return result;
}

}  // namespace filefg
