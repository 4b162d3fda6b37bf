// The heading pattern matcher: decides whether a line is a heading that a user-typed
// pattern describes. "%" stands for any run of bytes, a run of n "?" for at most n bytes,
// and a wildcard run at the start of the pattern for at least one byte.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

// The bytes a trimmed line may begin with and still be matched: lets a caller turn most
// body lines away after one look at their first byte.
using FirstBytes = std::bitset<256>;

// A pattern compiled once and matched against many lines. Matching allocates nothing.
// ASCII letters match in either case unless match_case is set; then only in their own.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern, bool match_case = false);

  // The answer markmatch(pattern, line) gives, for any line.
  bool matches(std::string_view line) const noexcept;

  // False for a pattern that can never match (empty, blanks only, wildcards only).
  bool can_match() const noexcept { return usable_ && !segments_.empty(); }

  // Adds to `set` every first byte of a trimmed line that this pattern may match: the
  // first byte of its first segment (in both ASCII cases unless the case must match), or
  // every byte when the pattern begins with a wildcard.
  void add_first_bytes(FirstBytes& set) const noexcept;

 private:
  // One literal run of the pattern, lower-cased, with the distance allowed before it.
  struct Segment {
    std::size_t offset;   // where its bytes start in text_
    std::size_t size;     // its length in bytes, never 0
    std::size_t max_gap;  // most bytes that may stand before it; 0 = no bound
  };
  std::string text_;               // the segments (lower-cased when folding), back to back
  std::vector<Segment> segments_;  // in pattern order
  bool leading_ = false;           // the pattern begins with a wildcard run
  bool usable_ = false;            // the pattern is not empty after trimming
  bool fold_ = true;               // ASCII case is ignored
};

// 1 when the line matches the pattern, 0 otherwise.
std::int32_t markmatch(std::string_view pattern, std::string_view line, bool match_case = false);

}  // namespace filefg
