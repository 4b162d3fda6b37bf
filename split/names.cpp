// filetoright: the cleaning that turns a heading line into a name.
#include "split/names.hpp"

#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

// Keeps what stands before the 1-based position `pos`; unchanged when pos is 0 (absent).
void cut_before(std::string& s, std::size_t pos) {
  if (pos) s.resize(pos - 1);
}

}  // namespace

std::size_t name_reach(std::string_view line) noexcept {
  // One walk over the characters, to the first of the three: a line of many megabytes
  // behind a short heading is not read on. "." and "," are never part of another character,
  // and a "?" and a blank are both one byte, so the characters stand where they stood.
  for (std::size_t i = 0; i < line.size(); i += char_len(line, i)) {
    if (line[i] == '.' || line[i] == ',') return i;
    if (line.substr(i, lit::kIdeographicStop.size()) == lit::kIdeographicStop) return i;
  }
  return line.size();
}

std::size_t title_reach(std::string_view line) noexcept {
  const std::size_t reach = name_reach(line);
  std::size_t kept = 0;
  bool begun = false;  // the blanks that begin a name are trimmed away: they count for nothing
  for (std::size_t i = 0; i < reach;) {
    const std::size_t n = char_len(line, i);
    const auto c = static_cast<unsigned char>(line[i]);
    const std::string_view ch = line.substr(i, n);
    const bool removed = (n == 1 && (c == '\t' || c == '*' || c == '/' || c == '\\')) ||
                         ch == lit::kFullWidthSpace || ch == lit::kFullWidthQuestion;
    const bool blank = n == 1 && (c <= 0x20 || c == '?');
    if (!removed) {
      begun = begun || !blank;
      // Cut after a character that is not a blank, so that the blanks before it stay in
      // the name as they would in the whole line's.
      if (begun && ++kept >= kTitleChars && !blank) return i + n;
    }
    i += n;
  }
  return reach;
}

std::string filetoright(std::string_view line) {
  // Nothing after the first "?", ".", "," or "。" can reach the name: the removals of step
  // one take away whole characters only, so they neither add nor move a cut mark, and every
  // cut keeps what stands before it. Cutting the line there first gives the same name and
  // keeps a heading of many megabytes from being copied pass after pass.
  std::size_t cut = line.size();
  for (std::size_t i = 0; i < cut; ++i)
    if (line[i] == '?' || line[i] == '.' || line[i] == ',') cut = i;
  if (std::size_t stop = find_char(line.substr(0, cut), lit::kIdeographicStop)) cut = stop - 1;
  line = line.substr(0, cut);

  // A removal can only change a text that holds the target's bytes somewhere (it removes
  // whole characters, which are among those bytes): the others are left as they are, with
  // no pass and no copy.
  auto remove = [](std::string_view target, std::string s) {
    return find_plain(s, target) ? repl_substr(target, "", s) : s;
  };
  std::string s = remove(lit::kFullWidthSpace, std::string(line));
  s = remove(lit::kFullWidthQuestion, std::move(s));
  s = std::string(trim(s));
  cut_before(s, find_plain(s, "?"));
  cut_before(s, find_plain(s, "."));
  cut_before(s, find_plain(s, ","));
  cut_before(s, find_char(s, lit::kIdeographicStop));
  s = std::string(trim(s));
  for (std::string_view mark : {"\t", "*", "/", "\\"}) s = remove(mark, std::move(s));
  return s;
}

}  // namespace filefg
