// The heading pattern matcher: decides whether a line is a heading that a user-typed
// pattern describes. "%" stands for any run of bytes, a run of n "?" for at most n bytes,
// and a wildcard run at the start of the pattern for at least one byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

// A pattern compiled once and matched against many lines. Matching allocates nothing.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);

  // The answer markmatch(pattern, line) gives, for any line.
  bool matches(std::string_view line) const noexcept;

  // False for a pattern that can never match (empty, blanks only, wildcards only).
  bool can_match() const noexcept { return usable_ && !segments_.empty(); }

 private:
  std::vector<std::string> segments_;  // lower-cased literal runs, in pattern order
  std::vector<std::int32_t> gaps_;     // gap after each segment (0 = unbounded)
  std::int32_t leading_gap_ = 0;       // gap before the first segment when leading_
  bool leading_ = false;               // the pattern begins with a wildcard
  bool usable_ = false;                // the pattern is not empty after trimming
};

// 1 when the line matches the pattern, 0 otherwise.
std::int32_t markmatch(std::string_view pattern, std::string_view line);

}  // namespace filefg
