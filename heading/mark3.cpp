// The level-3 rule list: finds each kind of rule by its keyword, cuts out its text up to
// "//", and tries the patterns and then the number tests against a line.
#include "heading/mark3.hpp"

#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

constexpr std::string_view kRuleEnd = "//";

// The rule text that begins at `start` (0-based) of the lowered rule list: up to the byte
// before the first "//" behind the start, or to the end of the list.
std::string_view rule_text(std::string_view lowered_rules, std::size_t start) noexcept {
  const std::string_view from = lowered_rules.substr(start);
  const std::size_t end = find_char(from, kRuleEnd);
  return end ? from.substr(0, end - 1) : from;
}

// A rule pattern whose compilation fails counts as a rule that accepts nothing.
Pattern compile_rule(std::string_view text) {
  try {
    return Pattern(text);
  } catch (...) {
    return Pattern(std::string_view{});
  }
}

// One of the ten characters 一..十.
bool is_numeral(std::string_view ch) noexcept {
  for (std::size_t i = 0; i + 1 < lit::kNumeralSet.size(); i += 2)
    if (ch == lit::kNumeralSet.substr(i, 2)) return true;
  return false;
}

// The number test with an already lower-cased separator. The line is compared with ASCII
// case folded, which gives the answers of a lower-cased copy: folding changes no digit,
// no lead byte and no byte of a numeral.
bool number_passes(std::string_view lowered_separator, std::string_view line,
                   NumeralKind kind) noexcept {
  std::string_view examined = line;
  if (const std::size_t at = find_char_folded(line, lowered_separator))
    examined = line.substr(0, at - 1);

  if (kind == NumeralKind::arabic) {
    for (char c : examined)
      if (c < '0' || c > '9') return false;
    return true;
  }
  // A lead byte forms one character with the byte after it; every other byte is a
  // character by itself, and no one-byte character is a numeral.
  for (std::size_t i = 0; i < examined.size();) {
    if (!is_lead_byte(static_cast<unsigned char>(examined[i]))) return false;
    const std::string_view ch = examined.substr(i, 2);
    if (!is_numeral(ch)) return false;
    i += 2;
  }
  return true;
}

}  // namespace

RuleList::RuleList(std::string_view rules) {
  if (trim(rules).empty()) return;
  usable_ = true;
  // The keywords hold no ASCII letter, so they are found at the same places in the
  // lowered list as in the typed one.
  const std::string lowered = to_lower_ascii(rules);

  // Each kind is found by its keyword, in this order. Only the first keyword is found
  // character-aware; the others by plain byte search.
  static constexpr struct {
    RuleKind kind;
    std::string_view keyword;
  } kKinds[] = {
      {RuleKind::part, lit::kKeywordPart},         {RuleKind::section, lit::kKeywordSection},
      {RuleKind::contents, lit::kKeywordContents}, {RuleKind::arabic, lit::kKeywordArabic},
      {RuleKind::chinese, lit::kKeywordChinese},
  };
  for (const auto& k : kKinds) {
    const std::size_t at =
        k.kind == RuleKind::part ? find_char(lowered, k.keyword) : find_plain(lowered, k.keyword);
    if (!at) continue;
    switch (k.kind) {
      case RuleKind::part:
      case RuleKind::section:
      case RuleKind::contents:
        // The rule text, keyword included, goes to the pattern matcher.
        patterns_.push_back(compile_rule(rule_text(lowered, at - 1)));
        break;
      case RuleKind::arabic:
      case RuleKind::chinese:
        // The rule text right behind the keyword is the separator.
        numbers_.push_back(
            NumberRule{std::string(rule_text(lowered, at - 1 + k.keyword.size())),
                       k.kind == RuleKind::arabic ? NumeralKind::arabic : NumeralKind::chinese});
        break;
    }
  }
}

bool RuleList::matches(std::string_view line) const {
  if (!usable_ || trim(line).empty()) return false;
  // The pattern rules trim the line themselves; the number tests read it as it stands.
  for (const Pattern& p : patterns_)
    if (p.matches(line)) return true;
  for (const NumberRule& r : numbers_)
    if (number_passes(r.separator, line, r.kind)) return true;
  return false;
}

void RuleList::add_first_bytes(FirstBytes& set) const noexcept {
  if (!usable_) return;
  if (!numbers_.empty()) {
    set.set();
    return;
  }
  for (const Pattern& p : patterns_) p.add_first_bytes(set);
}

std::int32_t mark3match(std::string_view rules, std::string_view line) {
  if (trim(line).empty()) return 0;
  return RuleList(rules).matches(line) ? 1 : 0;
}

std::int32_t numcheck(std::string_view separator, std::string_view line, unsigned char mode) {
  // Mode 1 reads ASCII digits; any other mode the Chinese numerals.
  const NumeralKind kind = mode == 1 ? NumeralKind::arabic : NumeralKind::chinese;
  return number_passes(to_lower_ascii(separator), line, kind) ? 1 : 0;
}

}  // namespace filefg
