// The level-3 rule list: finds each kind of rule by its keyword, cuts out its text up to
// "//", takes every rule without a keyword as a pattern of its own, and tries the keyword
// patterns, the number tests and then the rules of their own against a line.
#include "heading/mark3.hpp"

#include <algorithm>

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
Pattern compile_rule(std::string_view text, bool match_case) {
  try {
    return Pattern(text, match_case);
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

// The number test with a separator already in the form it is compared in (lower-cased
// when folding). The line is compared with ASCII case folded, which gives the answers of a
// lower-cased copy: folding changes no digit, no lead byte and no byte of a numeral.
bool number_passes(std::string_view separator, std::string_view line, NumeralKind kind,
                   bool fold) noexcept {
  std::string_view examined = line;
  if (const std::size_t at = fold ? find_char_folded(line, separator) : find_char(line, separator))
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

RuleList::RuleList(std::string_view rules, bool match_case) : fold_(!match_case) {
  if (trim(rules).empty()) return;
  usable_ = true;
  // The keywords hold no ASCII letter, so they are found at the same places in the
  // lowered list as in the typed one.
  const std::string lowered = fold_ ? to_lower_ascii(rules) : std::string(rules);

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
  std::vector<std::size_t> starts;  // where a keyword introduces its rule, 0-based
  for (const auto& k : kKinds) {
    const std::size_t at =
        k.kind == RuleKind::part ? find_char(lowered, k.keyword) : find_plain(lowered, k.keyword);
    if (!at) continue;
    starts.push_back(at - 1);
    switch (k.kind) {
      case RuleKind::part:
      case RuleKind::section:
      case RuleKind::contents:
        // The rule text, keyword included, goes to the pattern matcher.
        patterns_.push_back(compile_rule(rule_text(lowered, at - 1), match_case));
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

  // Every rule of the list, cut at each "//": one that holds no keyword is a pattern of
  // its own. Whatever no rule takes is kept to be shown to the user.
  std::size_t from = 0;
  for (;;) {
    const std::string_view rest = std::string_view(lowered).substr(from);
    const std::size_t end = find_char(rest, kRuleEnd);
    const std::size_t len = end ? end - 1 : rest.size();
    const std::string_view rule = rest.substr(0, len);
    const std::string_view typed = rules.substr(from, len);

    std::size_t first_start = std::string_view::npos;  // the first keyword rule inside
    for (std::size_t k : starts)
      if (k >= from && k < from + len) first_start = std::min(first_start, k);
    bool holds_keyword = false;
    for (const auto& k : kKinds)
      if (find_plain(rule, k.keyword)) holds_keyword = true;

    if (first_start != std::string_view::npos) {
      if (!trim(typed.substr(0, first_start - from)).empty())
        unused_.emplace_back(trim(typed.substr(0, first_start - from)));
    } else if (!trim(rule).empty()) {
      Pattern own = holds_keyword ? Pattern(std::string_view{}) : compile_rule(typed, match_case);
      if (own.can_match())
        own_.push_back(std::move(own));
      else
        unused_.emplace_back(trim(typed));
    }
    if (!end) break;
    from += len + kRuleEnd.size();
  }
}

bool RuleList::matches(std::string_view line) const {
  if (!usable_ || trim(line).empty()) return false;
  // The pattern rules trim the line themselves; the number tests read it as it stands.
  for (const Pattern& p : patterns_)
    if (p.matches(line)) return true;
  for (const NumberRule& r : numbers_)
    if (number_passes(r.separator, line, r.kind, fold_)) return true;
  for (const Pattern& p : own_)
    if (p.matches(line)) return true;
  return false;
}

void RuleList::add_first_bytes(FirstBytes& set) const noexcept {
  if (!usable_) return;
  if (!numbers_.empty()) {
    set.set();
    return;
  }
  for (const Pattern& p : patterns_) p.add_first_bytes(set);
  for (const Pattern& p : own_) p.add_first_bytes(set);
}

std::int32_t mark3match(std::string_view rules, std::string_view line, bool match_case) {
  if (trim(line).empty()) return 0;
  return RuleList(rules, match_case).matches(line) ? 1 : 0;
}

std::int32_t numcheck(std::string_view separator, std::string_view line, unsigned char mode) {
  // Mode 1 reads ASCII digits; any other mode the Chinese numerals.
  const NumeralKind kind = mode == 1 ? NumeralKind::arabic : NumeralKind::chinese;
  return number_passes(to_lower_ascii(separator), line, kind, true) ? 1 : 0;
}

}  // namespace filefg
