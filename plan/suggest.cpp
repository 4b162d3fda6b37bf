// Finding the marks of a book: one pass over the lines gathers the numbered headings by
// shape; each shape becomes a mark, checked against every line of the book that it could
// take for the body lines it would take as well; the shapes are scored and chained into
// levels.
#include "plan/suggest.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "heading/numbers.hpp"
#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

using namespace std::string_view_literals;

// ---- Rules and weights: everything the proposal is decided by. ----

struct Rules {
  std::size_t max_heading_bytes = 120;  // a longer line is never taken as a candidate
  std::size_t max_prefix_bytes = 12;    // what may stand before 第 (正文, 上卷, 《》目录)
  std::size_t max_list_bytes = 60;      // a numbered line "一、" or "12、" is short
  std::size_t min_headings = 2;         // a shape with fewer lines is no level
  double min_sequence = 0.5;            // share of numbers in order a level needs
  double min_nesting = 0.6;      // share of outer headings followed by an inner one before the next
  std::size_t dense_gap = 2;     // headings this close to the next of their shape: a contents list
  double min_level_score = 1.0;  // a group scoring less is not added as a level
};

struct Weights {
  double count = 1.0;             // per doubling of the number of headings
  double sequence = 4.0;          // times the share of numbers that follow on (or restart)
  double false_match = -8.0;      // times the share of lines the mark takes beyond its headings
  double any_false_match = -1.0;  // a mark that takes any line beyond its headings
  double dense = -3.0;            // times the share of headings that stand in a contents list
  double match_case = -0.5;       // a mark that only works with the case matched
  double specific = -0.25;        // a mark that needs the text after the number
  // Once the run's decisions are seen: pieces that begin at no heading of the proposal,
  // and the agreement of the number of pieces with the one the headings promise.
  double stray_pieces = -6.0;  // times the share of such pieces
  double agreement = 2.0;      // times min/max of the two counts
};

constexpr Rules kRules{};
constexpr Weights kWeights{};

// Heading words of Chinese books: 第 + numeral + one of these. Depth orders shapes that
// tie: volumes outside chapters, chapters outside sections.
struct Unit {
  std::string_view bytes;
  int depth;
};
constexpr Unit kUnits[] = {
    {"\xB2\xBF\xB7\xD6"sv, 3},  // 部分, before 部
    {"\xBE\xED"sv, 0},          // 卷
    {"\xB2\xBF"sv, 0},          // 部
    {"\xB2\xE1"sv, 0},          // 册
    {"\xBC\xAF"sv, 1},          // 集
    {"\xC6\xAA"sv, 1},          // 篇
    {"\xBB\xD8"sv, 2},          // 回
    {"\xD5\xC2"sv, 2},          // 章
    {"\xBB\xB0"sv, 2},          // 话
    {"\xBD\xDA"sv, 3},          // 节
};

// Heading words of English books, followed by a blank and a number.
struct Word {
  std::string_view lowered;
  int depth;
};
constexpr Word kWords[] = {{"volume"sv, 0}, {"part"sv, 1}, {"book"sv, 1}, {"chapter"sv, 2}};

// Characters of Chinese numbers: digits and the units 十 百 千 万.
struct Numeral {
  std::string_view bytes;
  int value;
  bool unit;
};
constexpr Numeral kNumerals[] = {
    {"\xA9\x96"sv, 0, false},     // 〇
    {"\xA1\xF0"sv, 0, false},     // ○
    {"\xC1\xE3"sv, 0, false},     // 零
    {"\xD2\xBB"sv, 1, false},     // 一
    {"\xB6\xFE"sv, 2, false},     // 二
    {"\xC1\xBD"sv, 2, false},     // 两
    {"\xC8\xFD"sv, 3, false},     // 三
    {"\xCB\xC4"sv, 4, false},     // 四
    {"\xCE\xE5"sv, 5, false},     // 五
    {"\xC1\xF9"sv, 6, false},     // 六
    {"\xC6\xDF"sv, 7, false},     // 七
    {"\xB0\xCB"sv, 8, false},     // 八
    {"\xBE\xC5"sv, 9, false},     // 九
    {"\xCA\xAE"sv, 10, true},     // 十
    {"\xB0\xD9"sv, 100, true},    // 百
    {"\xC7\xA7"sv, 1000, true},   // 千
    {"\xCD\xF2"sv, 10000, true},  // 万
};

constexpr std::string_view kListMark = "\xA1\xA2"sv;  // 、
constexpr std::string_view kComma = "\xA3\xAC"sv;     // ，
constexpr std::string_view kStop = "\xA1\xA3"sv;      // 。
constexpr std::string_view kArabicRule =
    "\xB0\xA2\xC0\xAD\xB2\xAE\xCA\xFD\xD7\xD6\xA1\xA2//"sv;  // 阿拉伯数字、//
constexpr std::string_view kChineseRule =
    "\xBA\xBA\xD7\xD6\xCA\xFD\xD7\xD6\xA1\xA2//"sv;  // 汉字数字、//

// ---- Numbers. ----

// The numeral character at s[i], or null.
const Numeral* numeral_at(std::string_view s, std::size_t i) {
  for (const Numeral& n : kNumerals)
    if (s.substr(i, n.bytes.size()) == n.bytes) return &n;
  return nullptr;
}

// A digit at s[i]: ASCII (one byte) or full-width (A3 B0..A3 B9); sets *len.
int digit_at(std::string_view s, std::size_t i, std::size_t* len) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= '0' && c <= '9') {
    *len = 1;
    return c - '0';
  }
  if (c == 0xA3 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d >= 0xB0 && d <= 0xB9) {
      *len = 2;
      return d - 0xB0;
    }
  }
  return -1;
}

// The length of the run of numerals and digits at the start of s.
std::size_t numeral_run(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && i < 24) {
    std::size_t len = 0;
    if (digit_at(s, i, &len) >= 0) {
      i += len;
    } else if (const Numeral* n = numeral_at(s, i)) {
      i += n->bytes.size();
    } else {
      break;
    }
  }
  return i;
}

// ---- Candidate lines. ----

enum class Kind { chinese, english, arabic_list, chinese_list };

struct Candidate {
  Kind kind = Kind::chinese;
  int depth = 2;
  std::string_view word;    // the heading word as typed (English), or the unit
  std::string_view prefix;  // what stands before 第
  std::string_view sep;     // punctuation right behind the number (English)
  long number = -1;
};

bool is_sentence_mark_in(std::string_view s) {
  return find_char(s, kComma) || find_char(s, kStop);
}

std::optional<Candidate> chinese_heading(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && i <= kRules.max_prefix_bytes && t.substr(i, 2) != lit::kDi)
    i += char_len(t, i);
  if (i >= t.size() || i > kRules.max_prefix_bytes) return std::nullopt;
  const std::size_t num_at = i + lit::kDi.size();
  const std::size_t num_len = numeral_run(t.substr(num_at));
  if (num_len == 0) return std::nullopt;
  const std::string_view rest = t.substr(num_at + num_len);
  for (const Unit& u : kUnits) {
    if (!rest.starts_with(u.bytes)) continue;
    const std::string_view after = rest.substr(u.bytes.size());
    // A body line that merely begins like a heading runs on from the unit into a sentence
    // (第四回中既将……，……).
    if (!after.empty() && is_lead_byte(static_cast<unsigned char>(after[0])) &&
        after.substr(0, 2) != lit::kFullWidthSpace && is_sentence_mark_in(after))
      return std::nullopt;
    Candidate c;
    c.kind = Kind::chinese;
    c.depth = u.depth;
    c.word = u.bytes;
    c.prefix = t.substr(0, i);
    c.number = detail::chinese_number(t.substr(num_at, num_len));
    return c;
  }
  return std::nullopt;
}

bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<Candidate> english_heading(std::string_view t) {
  for (const Word& w : kWords) {
    if (t.size() <= w.lowered.size() + 1 || !starts_with_folded(t, w.lowered) ||
        t[w.lowered.size()] != ' ')
      continue;
    // The number: letters and digits, with single hyphens inside (twenty-one); a double
    // hyphen already belongs to the title (FIRST--A JUST MAN).
    const std::size_t b = w.lowered.size() + 1;
    std::size_t tok_end = b;
    while (tok_end < t.size()) {
      if (is_alnum(static_cast<unsigned char>(t[tok_end])))
        ++tok_end;
      else if (t[tok_end] == '-' && tok_end > b && tok_end + 1 < t.size() &&
               is_alnum(static_cast<unsigned char>(t[tok_end + 1])))
        ++tok_end;
      else
        break;
    }
    const long n = detail::english_number(t.substr(b, tok_end - b));
    if (n < 0) return std::nullopt;
    std::size_t s = tok_end;
    while (s < t.size() && t[s] != ' ' && !is_alnum(static_cast<unsigned char>(t[s])) &&
           static_cast<unsigned char>(t[s]) < 0x80)
      ++s;
    Candidate c;
    c.kind = Kind::english;
    c.depth = w.depth;
    c.word = t.substr(0, w.lowered.size());
    c.sep = t.substr(tok_end, s - tok_end);
    c.number = n;
    return c;
  }
  return std::nullopt;
}

// "12、标题" and "十二、标题": what number rules of mark 3 accept.
std::optional<Candidate> list_heading(std::string_view t) {
  if (t.size() > kRules.max_list_bytes) return std::nullopt;
  std::size_t i = 0;
  while (i < t.size() && i < 4 && t[i] >= '0' && t[i] <= '9') ++i;
  if (i > 0 && t.substr(i).starts_with(kListMark)) {
    Candidate c;
    c.kind = Kind::arabic_list;
    c.depth = 3;
    c.number = detail::chinese_number(t.substr(0, i));
    return c;
  }
  i = 0;
  while (i + 1 < t.size() && i < 8 && find_plain(lit::kNumeralSet, t.substr(i, 2)) % 2 == 1) i += 2;
  if (i > 0 && t.substr(i).starts_with(kListMark)) {
    Candidate c;
    c.kind = Kind::chinese_list;
    c.depth = 3;
    c.number = detail::chinese_number(t.substr(0, i));
    return c;
  }
  return std::nullopt;
}

std::optional<Candidate> classify(std::string_view t) {
  if (t.empty() || t.size() > kRules.max_heading_bytes) return std::nullopt;
  if (auto c = chinese_heading(t)) return c;
  if (auto c = english_heading(t)) return c;
  return list_heading(t);
}

// ---- Groups: the candidates of one shape. ----

struct Group {
  Kind kind = Kind::chinese;
  int depth = 2;
  std::string key;
  std::vector<std::size_t> lines;  // indices, in book order
  std::vector<long> numbers;
  std::vector<std::string_view> prefixes, seps;
  std::string_view word;

  std::string mark;  // the chosen mark (a pattern, or a number rule)
  bool match_case = false;
  std::size_t taken = 0;  // lines of the book the mark takes
  std::vector<std::string> examples;
  double score = 0;
};

std::string key_of(const Candidate& c) {
  std::string k(1, static_cast<char>('0' + static_cast<int>(c.kind)));
  k += c.word;
  if (c.kind == Kind::chinese && !c.prefix.empty()) k += '*';
  return k;
}

std::string_view common_suffix(const std::vector<std::string_view>& v) {
  if (v.empty()) return {};
  std::string_view s = v[0];
  for (std::string_view x : v) {
    std::size_t n = 0;
    while (n < s.size() && n < x.size() && s[s.size() - 1 - n] == x[x.size() - 1 - n]) ++n;
    s = s.substr(s.size() - n);
  }
  return s;
}

// The trimmed first byte of every line, 0 for a blank line: lets each mark be tried only
// on the lines it can begin.
std::vector<unsigned char> first_bytes(std::span<const std::string_view> lines) {
  std::vector<unsigned char> heads(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i]);
    heads[i] = t.empty() ? 0 : static_cast<unsigned char>(t[0]);
  }
  return heads;
}

// How a mark does on the book: the lines it takes, and how many of them are the group's.
struct Trial {
  std::size_t taken = 0, own = 0;
  std::vector<std::string> examples;
};

template <class Matcher>
Trial try_mark(const Matcher& m, const HeadingLines& book, const std::vector<unsigned char>& heads,
               const std::vector<std::size_t>& own) {
  FirstBytes starts;
  m.add_first_bytes(starts);
  Trial t;
  std::size_t k = 0;  // walks `own` alongside
  for (std::size_t j = 0; j < book.lines.size(); ++j) {
    if (!heads[j] || !starts[heads[j]]) continue;
    const std::string_view line = trim(book.lines[j]);
    if (!m.matches(line)) continue;
    ++t.taken;
    if (t.examples.size() < 2) t.examples.emplace_back(line);
    const std::size_t i = book.index[j];
    while (k < own.size() && own[k] < i) ++k;
    if (k < own.size() && own[k] == i) ++t.own;
  }
  return t;
}

// Chooses the group's mark among its forms, from the plainest to the most particular, and
// scores the group.
void choose_mark(Group& g, const HeadingLines& book, const std::vector<unsigned char>& heads,
                 const SuggestOptions& options) {
  struct Form {
    std::string mark;
    bool match_case;
    bool specific;
  };
  std::vector<Form> forms;
  if (g.kind == Kind::chinese) {
    std::string prefix;
    bool same = std::all_of(g.prefixes.begin(), g.prefixes.end(),
                            [&](std::string_view p) { return p == g.prefixes[0]; });
    if (same) {
      prefix = std::string(g.prefixes[0]);
    } else {
      // Prefixes of one length or several (上卷 / 下卷): their common end, after as many
      // "?" as the longest needs.
      const std::string_view suffix = common_suffix(g.prefixes);
      std::size_t longest = 0;
      for (std::string_view p : g.prefixes) longest = std::max(longest, p.size());
      prefix = std::string(longest - suffix.size(), '?') + std::string(suffix);
    }
    forms.push_back({prefix + std::string(lit::kDi) + "%" + std::string(g.word), false, false});
  } else if (g.kind == Kind::english) {
    const std::string generic = std::string(g.word) + " %";
    const std::string_view sep = common_suffix(g.seps);
    for (bool exact : {false, true}) {
      if (exact && !options.allow_match_case) continue;
      forms.push_back({generic, exact, false});
      if (!sep.empty()) forms.push_back({generic + std::string(sep), exact, true});
    }
  } else {
    forms.push_back(
        {std::string(g.kind == Kind::arabic_list ? kArabicRule : kChineseRule), false, false});
  }

  double best = -1e9;
  for (const Form& f : forms) {
    Trial t;
    if (g.kind == Kind::arabic_list || g.kind == Kind::chinese_list)
      t = try_mark(RuleList(f.mark), book, heads, g.lines);
    else
      t = try_mark(Pattern(f.mark, f.match_case), book, heads, g.lines);
    if (t.own * 10 < g.lines.size() * 9) continue;  // the form misses the group's own lines
    const double extra = t.taken ? double(t.taken - t.own) / double(t.taken) : 1.0;
    const double s =
        kWeights.false_match * extra + (t.taken > t.own ? kWeights.any_false_match : 0.0) +
        (f.match_case ? kWeights.match_case : 0.0) + (f.specific ? kWeights.specific : 0.0);
    if (s > best + 1e-9) {
      best = s;
      g.mark = f.mark;
      g.match_case = f.match_case;
      g.taken = t.taken;
      g.examples = t.examples;
    }
  }
  if (g.mark.empty()) {
    g.score = -1e9;
    return;
  }

  // Numbers that follow on: the next, the same again (a repeated heading) or a restart.
  std::size_t in_order = 0;
  for (std::size_t k = 1; k < g.numbers.size(); ++k) {
    const long a = g.numbers[k - 1], b = g.numbers[k];
    if (b == a + 1 || b == a || (b >= 0 && b <= 1)) ++in_order;
  }
  const double sequence =
      g.numbers.size() > 1 ? double(in_order) / double(g.numbers.size() - 1) : 0.0;
  std::size_t dense = 0;
  for (std::size_t k = 0; k + 1 < g.lines.size(); ++k)
    if (g.lines[k + 1] - g.lines[k] <= kRules.dense_gap) ++dense;
  const double dense_share = double(dense) / double(g.lines.size());

  g.score = best + kWeights.count * std::log2(double(g.lines.size())) +
            kWeights.sequence * sequence + kWeights.dense * dense_share;
  if (sequence < kRules.min_sequence) g.score = -1e9;
}

// The share of the outer group's headings that an inner heading follows before the next
// outer one (or the end of the book).
double nesting(const Group& outer, const Group& inner) {
  std::size_t nested = 0, k = 0;
  for (std::size_t j = 0; j < outer.lines.size(); ++j) {
    const std::size_t from = outer.lines[j];
    const std::size_t to = j + 1 < outer.lines.size() ? outer.lines[j + 1] : SIZE_MAX;
    while (k < inner.lines.size() && inner.lines[k] <= from) ++k;
    if (k < inner.lines.size() && inner.lines[k] < to) ++nested;
  }
  return outer.lines.empty() ? 0.0 : double(nested) / double(outer.lines.size());
}

bool is_list(const Group& g) {
  return g.kind == Kind::arabic_list || g.kind == Kind::chinese_list;
}

// The group's mark as a rule of mark 3; empty when it cannot be one.
std::string as_rule(const Group& g) {
  if (is_list(g)) return g.mark;
  if (find_plain(g.mark, "//")) return {};
  // A pattern that holds a keyword is read from the keyword on: it must begin with it.
  for (std::string_view kw : {lit::kKeywordPart, lit::kKeywordSection, lit::kKeywordContents,
                              lit::kKeywordArabic, lit::kKeywordChinese})
    if (const std::size_t at = find_plain(g.mark, kw); at > 1) return {};
  return g.mark + "//";
}

// Turns a chain of groups, outermost first, into marks; false when it does not fit them.
bool fill(Suggestion& s, const std::vector<const Group*>& chain) {
  if (chain.empty() || is_list(*chain[0])) return false;
  const bool last_list = is_list(*chain.back());
  if (chain.size() == 3 && is_list(*chain[1])) return false;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const Group& g = *chain[k];
    int slot = static_cast<int>(k) + 1;
    if (k > 0 && k == chain.size() - 1 && last_list) slot = 3;
    SuggestedLevel level;
    level.slot = slot;
    level.mark = slot == 3 ? as_rule(g) : g.mark;
    if (level.mark.empty()) return false;
    level.count = g.taken;
    level.examples = g.examples;
    (slot == 1 ? s.mark1 : slot == 2 ? s.mark2 : s.mark3) = level.mark;
    s.match_case = s.match_case || g.match_case;
    s.levels.push_back(std::move(level));
    s.score += g.score;
    s.headings.insert(s.headings.end(), g.lines.begin(), g.lines.end());
  }
  std::sort(s.headings.begin(), s.headings.end());
  return true;
}

}  // namespace

double verified_score(const Suggestion& s, std::span<const std::size_t> piece_starts,
                      std::size_t line_count) {
  if (piece_starts.size() < 2) return -std::numeric_limits<double>::infinity();
  const std::vector<std::size_t>& h = s.headings;
  std::size_t stray = 0;
  for (std::size_t k = 0; k < piece_starts.size(); ++k) {
    // The first piece may begin with the text before the first heading.
    if (k == 0 && (h.empty() || piece_starts[0] <= h.front())) continue;
    if (!std::binary_search(h.begin(), h.end(), piece_starts[k])) ++stray;
  }
  // A heading promises a piece when two or more lines follow it before the next one.
  std::size_t promised = 0;
  for (std::size_t k = 0; k < h.size(); ++k) {
    const std::size_t next = k + 1 < h.size() ? h[k + 1] : line_count;
    if (next - h[k] > 2) ++promised;
  }
  const double got = static_cast<double>(piece_starts.size());
  const double want = static_cast<double>(std::max<std::size_t>(promised, 1));
  return s.score + kWeights.stray_pieces * (double(stray) / got) +
         kWeights.agreement * (std::min(got, want) / std::max(got, want));
}

namespace detail {

long chinese_number(std::string_view s) {
  return read_chinese_number(s).value;
}

long english_number(std::string_view token) {
  const long roman = roman_value(token);
  return roman >= 0 ? roman : english_number_value(token);
}

}  // namespace detail

std::vector<Suggestion> propose_marks(const HeadingLines& book, const SuggestOptions& options) {
  // Gather: every line is looked at by its first bytes; only short lines that begin like
  // a numbered heading are read further.
  std::map<std::string, Group> groups;
  for (std::size_t j = 0; j < book.lines.size(); ++j) {
    const std::size_t i = book.index[j];
    const std::string_view t = trim(book.lines[j]);
    const std::optional<Candidate> c = classify(t);
    if (!c) continue;
    Group& g = groups[key_of(*c)];
    if (g.lines.empty()) {
      g.kind = c->kind;
      g.depth = c->depth;
      g.key = key_of(*c);
      g.word = c->word;
    }
    g.lines.push_back(i);
    g.numbers.push_back(c->number);
    g.prefixes.push_back(c->prefix);
    g.seps.push_back(c->sep);
  }
  if (groups.empty()) return {};

  const std::vector<unsigned char> heads = first_bytes(book.lines);
  std::vector<Group*> usable;
  for (auto& [key, g] : groups) {
    if (g.lines.size() < kRules.min_headings) continue;
    choose_mark(g, book, heads, options);
    if (g.score > -1e8) usable.push_back(&g);
  }
  // Best first; shapes that tie go outside in.
  std::sort(usable.begin(), usable.end(), [](const Group* a, const Group* b) {
    if (a->score != b->score) return a->score > b->score;
    return a->depth < b->depth;
  });

  // Chains: each group, with the best outer levels above it and inner ones below.
  auto best_outer = [&](const Group& of, const std::vector<const Group*>& used) -> const Group* {
    for (const Group* g : usable) {
      if (std::find(used.begin(), used.end(), g) != used.end() || is_list(*g)) continue;
      if (g->score < kRules.min_level_score || g->lines.size() >= of.lines.size()) continue;
      if (nesting(*g, of) >= kRules.min_nesting) return g;
    }
    return nullptr;
  };
  auto best_inner = [&](const Group& of, const std::vector<const Group*>& used) -> const Group* {
    for (const Group* g : usable) {
      if (std::find(used.begin(), used.end(), g) != used.end()) continue;
      if (g->score < kRules.min_level_score || g->lines.size() <= of.lines.size()) continue;
      if (nesting(of, *g) >= kRules.min_nesting) return g;
    }
    return nullptr;
  };

  std::vector<Suggestion> out;
  auto add = [&](const std::vector<const Group*>& chain) {
    Suggestion s;
    if (!fill(s, chain)) return;
    for (const Suggestion& o : out)
      if (o.mark1 == s.mark1 && o.mark2 == s.mark2 && o.mark3 == s.mark3) return;
    out.push_back(std::move(s));
  };
  for (const Group* anchor : usable) {
    std::vector<const Group*> chain = {anchor};
    while (chain.size() < 3) {
      const Group* o = best_outer(*chain.front(), chain);
      if (!o) break;
      chain.insert(chain.begin(), o);
    }
    while (chain.size() < 3) {
      const Group* in = best_inner(*chain.back(), chain);
      if (!in) break;
      chain.push_back(in);
    }
    add(chain);
    // The shorter arrangements are alternatives of their own.
    if (chain.size() > 1) add({anchor});
    if (chain.size() == 3) {
      add({chain[0], chain[1]});
      add({chain[1], chain[2]});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });
  return out;
}

bool may_matter(std::string_view t) noexcept {
  if (t.empty()) return false;
  const auto c = static_cast<unsigned char>(t[0]);
  // The number rules of mark 3 take a line whose text before its first 、 is all digits
  // or all numerals: it begins with a digit, a numeral or the 、 itself.
  if (c >= '0' && c <= '9') return true;
  const std::string_view two = t.substr(0, 2);
  if (two.size() == 2 && (two == kListMark || find_plain(lit::kNumeralSet, two) % 2 == 1))
    return true;
  // English marks begin with their heading word and a blank.
  if (c < 0x80) {
    for (const Word& w : kWords)
      if (t.size() > w.lowered.size() && starts_with_folded(t, w.lowered) &&
          t[w.lowered.size()] == ' ')
        return true;
    return false;
  }
  // Chinese marks have 第 within the prefix a candidate may have (a run of "?" in a mark
  // stands for at most as many bytes), at any byte.
  return find_plain(t.substr(0, kRules.max_prefix_bytes + lit::kDi.size()), lit::kDi) != 0;
}

void HeadingLineStore::offer(std::size_t index, std::string_view raw, bool always) {
  if (!always && !may_matter(trim(raw))) return;
  bytes_.append(raw);
  ends_.push_back(bytes_.size());
  index_.push_back(index);
}

HeadingLines HeadingLineStore::lines(std::size_t line_count) const {
  HeadingLines book;
  book.line_count = line_count;
  book.index = index_;
  book.lines.reserve(ends_.size());
  std::size_t from = 0;
  for (std::size_t end : ends_) {
    book.lines.push_back(std::string_view(bytes_).substr(from, end - from));
    from = end;
  }
  return book;
}

HeadingLines heading_lines_of(std::span<const std::string_view> lines) {
  HeadingLines book;
  book.line_count = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!may_matter(trim(lines[i]))) continue;
    book.lines.push_back(lines[i]);
    book.index.push_back(i);
  }
  return book;
}

std::vector<Suggestion> propose_marks(std::span<const std::string_view> lines,
                                      const SuggestOptions& options) {
  return propose_marks(heading_lines_of(lines), options);
}

}  // namespace filefg
