// The level-3 rule list: rules ended by "//". Five kinds are introduced by a keyword:
// three hand a pattern to the matcher, two accept a line that begins with a number. A rule
// that holds none of the keywords is a pattern of its own ("CHAPTER %//"), tried last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "heading/markmatch.hpp"

namespace filefg {

// The five kinds of rule, each found by its keyword. The first three hand their text,
// keyword included, to the pattern matcher; the last two take the text behind the keyword
// as a separator and accept a line whose part before it is all numerals.
enum class RuleKind { part = 1, section, contents, arabic, chinese };

// What the numerals of a number rule are: ASCII digits, or the Chinese numerals 一..十.
// The values are numcheck's mode numbers.
enum class NumeralKind : unsigned char { arabic = 1, chinese = 2 };

// A rule list compiled once and tested against many lines. ASCII letters match in either
// case unless match_case is set.
class RuleList {
 public:
  explicit RuleList(std::string_view rules, bool match_case = false);

  // The answer mark3match(rules, line) gives, for any line.
  bool matches(std::string_view line) const;

  // Adds every first byte of a trimmed line that a rule may accept (every byte when the
  // list holds a number rule, whose examined text may be empty).
  void add_first_bytes(FirstBytes& set) const noexcept;

  // The texts of the list that no rule takes, as typed: text before a keyword within its
  // rule, a rule whose keyword already introduced an earlier rule, a rule of wildcards
  // only. Blank rules are not listed.
  const std::vector<std::string>& unused_texts() const noexcept { return unused_; }

 private:
  struct NumberRule {
    std::string separator;  // lower-cased
    NumeralKind kind;
  };
  std::vector<Pattern> patterns_;    // rules 1 to 3, in the order they are tried
  std::vector<NumberRule> numbers_;  // rules 4 and 5, tried after the patterns
  std::vector<Pattern> own_;         // rules without a keyword, in list order, tried last
  std::vector<std::string> unused_;
  bool usable_ = false;  // the rule list is not empty after trimming
  bool fold_ = true;     // ASCII case is ignored
};

// 1 when a rule of the list accepts the line, 0 otherwise.
std::int32_t mark3match(std::string_view rules, std::string_view line, bool match_case = false);

// The number test: 1 when the part of the line before the first separator is all ASCII
// digits (mode 1) or all Chinese numerals 一..十 (any other mode), else 0.
std::int32_t numcheck(std::string_view separator, std::string_view line, unsigned char mode);

}  // namespace filefg
