// The heading pattern matcher: compiles a pattern into its literal segments and the gaps
// between them, then walks a line segment by segment.
#include "heading/markmatch.hpp"

#include "text/bytes.hpp"

namespace filefg {

namespace {

constexpr bool is_wildcard(char c) noexcept {
  return c == '%' || c == '?';
}

}  // namespace

Pattern::Pattern(std::string_view pattern, bool match_case) : fold_(!match_case) {
  // A pattern of blanks only never matches. Otherwise the pattern is not trimmed: blanks
  // inside it and at its ends are literal bytes of its segments.
  if (trim(pattern).empty()) return;
  usable_ = true;
  text_.reserve(pattern.size());

  // The gap that the next segment found must respect: the leading gap for the first
  // segment of a pattern that begins with a wildcard run, else the gap after the segment
  // before it. A run of "?" only bounds the gap by its length; a "%" anywhere in the run
  // makes it unbounded (0).
  std::size_t pending_gap = 0;
  std::size_t i = 0;
  const std::size_t n = pattern.size();
  while (i < n) {
    const std::size_t literal = i;
    while (i < n && !is_wildcard(pattern[i])) ++i;
    if (i > literal) {
      segments_.push_back(Segment{text_.size(), i - literal, pending_gap});
      for (std::size_t k = literal; k < i; ++k)
        text_.push_back(fold_
                            ? static_cast<char>(lower_byte(static_cast<unsigned char>(pattern[k])))
                            : pattern[k]);
    } else {
      // Only the very first run can be a wildcard run at this point: every later pass
      // begins right behind a wildcard run.
      leading_ = true;
    }
    std::size_t questions = 0;
    bool unbounded = false;
    for (; i < n && is_wildcard(pattern[i]); ++i) {
      if (pattern[i] == '%')
        unbounded = true;
      else
        ++questions;
    }
    pending_gap = unbounded ? 0 : questions;
  }
}

bool Pattern::matches(std::string_view line) const noexcept {
  if (!usable_ || segments_.empty()) return false;
  // Trimming narrows the view; case is folded during the comparisons, which gives the
  // answers of lower-cased copies since folding never turns a byte into a lead byte or
  // out of the trail range.
  std::string_view rest = trim(line);
  if (rest.empty()) return false;

  for (std::size_t j = 0; j < segments_.size(); ++j) {
    const Segment& seg = segments_[j];
    const std::string_view needle(text_.data() + seg.offset, seg.size);
    std::size_t pos;
    if (j == 0 && !leading_) {
      // The line must begin with the first segment.
      if (!(fold_ ? starts_with_folded(rest, needle) : rest.starts_with(needle))) return false;
      pos = 1;
    } else {
      // A leading wildcard run stands for at least one byte: an occurrence at the very
      // start is the first occurrence, and it fails.
      if (j == 0 && (fold_ ? starts_with_folded(rest, needle) : rest.starts_with(needle)))
        return false;
      // Only the first occurrence counts, so a bounded gap lets the search stop where an
      // occurrence could no longer fit. The window reaches three bytes further, so that a
      // four-byte character it would cut is still seen whole: character starts inside it
      // are then those of the whole remaining line. An occurrence found beyond the gap is
      // the first one, and too far.
      std::string_view window = rest;
      if (seg.max_gap > 0 && seg.max_gap + seg.size + 3 < rest.size())
        window = rest.substr(0, seg.max_gap + seg.size + 3);
      pos = fold_ ? find_char_folded(window, needle) : find_char(window, needle);
      if (pos == 0 || (seg.max_gap > 0 && pos - 1 > seg.max_gap)) return false;
    }
    // What follows this occurrence is the remaining line, a text of its own.
    rest.remove_prefix(pos - 1 + seg.size);
  }
  // Whatever follows the last segment is free.
  return true;
}

void Pattern::add_first_bytes(FirstBytes& set) const noexcept {
  if (!can_match()) return;
  if (leading_) {
    set.set();
    return;
  }
  const auto c = static_cast<unsigned char>(text_[segments_[0].offset]);
  set.set(c);
  if (fold_ && c >= 'a' && c <= 'z') set.set(c - 'a' + 'A');
}

std::int32_t markmatch(std::string_view pattern, std::string_view line, bool match_case) {
  try {
    if (trim(line).empty()) return 0;
    return Pattern(pattern, match_case).matches(line) ? 1 : 0;
  } catch (...) {
    // A failure while compiling (exhausted memory) counts as no match.
    return 0;
  }
}

}  // namespace filefg
