// The heading plan. While the book streams by, each line gets a quick look; the lines that
// may be headings are kept with a few counts about the lines after them (how many hold
// text, how many are long). At the end the plan is decided in steps:
//   1. repeats: the same heading again within a few lines counts once, the first;
//   2. tables of contents: a dense run of headings whose titles come again later is one
//      C entry, and its entries are no headings;
//   3. unnumbered titles that the contents list are taken where the body has them alone;
//   4. shapes: the candidates of each shape are chained by their numbers (each number
//      follows the one before, or restarts under a new parent), and the shapes are tried
//      as one, two or three levels; the arrangement whose levels nest and whose numbers
//      explain the most headings wins, each level kept whole;
//   5. gaps in a level's numbers are filled by lines of a near shape with the missing
//      numbers;
//   6. unnumbered parts (楔子, 尾声, PROLOGUE, ...) go beside the headings around them.
// Every weight and threshold is in the table at the top.
#include "plan/heading_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "plan/line_shapes.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {

using plan::Kind;
using plan::LineShape;
using plan::Place;

// ---- Rules and weights: everything the plan is decided by. ----

struct Rules {
  std::size_t long_line = 120;    // a longer line is text: never a contents entry or a link line
  std::size_t read_bytes = 4096;  // of a longer line only its start is read for a heading
  std::size_t short_line = 48;    // a line this short, alone between blanks, may be a title
  std::size_t max_short_lines = 200000;   // short lines kept at most (the rest are not looked at)
  std::size_t max_kept_bytes = 1u << 31;  // bytes of lines kept at most (then no more are)
  std::size_t repeat_lines = 12;    // the same heading again within this many lines is a repeat
  std::size_t dense_lines = 16;     // headings this close ...
  std::size_t dense_text = 2;       // ... with at most this many lines of text between are a list
  std::size_t min_contents = 4;     // entries of a table of contents, at least
  double contents_recur = 0.5;      // share of its entries that must come again later in the book
  std::size_t contents_reach = 40;  // lines from a 目录 line to the first entry it heads
  std::size_t contents_trail = 3;   // lines after a contents' last entry that still belong to it
  std::size_t body_text = 3;        // lines of text after a heading that show it heads text
  std::size_t prose_line = 48;      // bytes a line of text has on average where prose follows
  std::size_t contents_head = 5;    // first entries of a contents the body's first headings repeat
  std::size_t window = 32;          // earlier headings of its level a heading may follow on from
  long max_gap = 20;                // numbers skipped that are still a gap, not a jump
  std::size_t max_groups = 8;       // shapes tried as levels, the strongest first
  double min_quality = 0.5;         // share of a level's steps that follow on
  double min_weak_quality = 0.75;   // the same for lists, bare numbers and other weak shapes
  std::size_t min_weak = 3;         // headings a weak shape needs to be a level
  double min_heads_text = 0.5;      // share of a weak level's headings with text before the next
  double min_nesting = 0.6;         // share of outer headings with an inner one before the next
  double min_aligned = 0.8;         // share of an inner level's restarts that follow a parent
  double strict_aligned = 0.9;      // the same, for a level that only some parents hold
  double max_orphans = 0.25;        // share of an inner level before the first outer heading
  double min_span = 0.6;            // share of the book the outermost level spans to count fully
  std::size_t page_count = 20;      // bare numbers this many or more ...
  double page_spread = 0.15;        // ... spaced this evenly (deviation / mean) are page numbers
};

struct Weights {
  double next = 1.0;            // a number that follows the one before
  double restart = 1.0;         // 0 or 1 again, after a new parent heading
  double repeat = 0.4;          // the same number again (a chapter written twice)
  double gap = -0.2;            // per number skipped, up to three
  double far_gap = 0.2;         // four to max_gap numbers skipped
  double jump = -1.0;           // more numbers skipped
  double orphan_restart = 0.3;  // 0 or 1 again with no parent heading before it
  double late_first = 0.4;      // 2 or 3 after a new parent: its first heading is missing
  double first_one = 1.0;       // a level's first heading, numbered 0 or 1
  double first_other = 0.2;     // a level's first heading, numbered otherwise
  double prose = -0.8;          // a heading that reads as a sentence
  double long_reach = -2.0;     // following on from a heading more than `window` back
  double weak = 0.6;            // a weak shape's heading, when arrangements are compared
  double unexplained = -0.5;    // per restart of an arrangement that no parent explains
  double prose_taken = -0.3;    // per heading taken that reads as a sentence
};

constexpr Rules kRules{};
constexpr Weights kWeights{};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Candidate {
  std::size_t line = 0;
  LineShape shape;
  std::uint32_t text_at = 0, text_len = 0;  // the line as it stands, in State::bytes
  bool cut = false;                         // the copy is cut short
  bool from_contents = false;               // an unnumbered title the contents list
  std::uint32_t gap_nonblank = 0;           // lines of text after it, before the next candidate
  std::uint32_t gap_long = 0;               // of them, the long ones
  std::uint64_t gap_bytes = 0;              // their bytes
  std::uint32_t gap_prose = 0;              // of the first few, those that end a sentence
  std::size_t text_before = 0;              // lines of text in the book before it
  // kind glued_end: the line after it where the entry goes, and its copy.
  std::size_t target = kNone;
  std::uint32_t target_at = 0, target_len = 0;
  bool target_cut = false;
};

struct ShortLine {
  std::size_t line = 0;
  std::uint32_t text_at = 0, text_len = 0;
  std::size_t text_before = 0;  // lines of text in the book before it
};

bool is_level_kind(Kind k) noexcept {
  switch (k) {
    case Kind::unit:
    case Kind::english:
    case Kind::suffix:
    case Kind::list:
    case Kind::paren:
    case Kind::bare:
    case Kind::numbered:
      return true;
    default:
      return false;
  }
}

// Shapes whose lines are often no headings: a level of them must prove itself more.
bool is_weak_kind(Kind k) noexcept {
  return k == Kind::list || k == Kind::paren || k == Kind::bare || k == Kind::numbered ||
         k == Kind::suffix;
}

// The heading proper as compared for repeats and contents, appended to out: blanks
// removed, ASCII lower-cased, at most 64 bytes.
void append_normalized(std::string_view t, std::string& out) {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < t.size() && out.size() - start < 64;) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (plan::is_blank_or_question(c)) {
      ++i;
      continue;
    }
    if (c == 0xA1 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xA1) {
      i += 2;
      continue;
    }
    const std::size_t n = char_len(t, i);
    if (n == 1)
      out += static_cast<char>(lower_byte(c));
    else
      out.append(t.substr(i, n));
    i += n;
  }
}

std::string normalized(std::string_view t) {
  std::string out;
  append_normalized(t, out);
  return out;
}

std::uint64_t hash_of(std::string_view s) noexcept {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The bytes of a line the plan keeps: up to kPlanTextBytes, cut at a character boundary.
std::size_t kept_length(std::string_view raw) noexcept {
  if (raw.size() <= kPlanTextBytes) return raw.size();
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t n = char_len(raw, i);
    if (i + n > kPlanTextBytes) break;
    i += n;
  }
  return i;
}

// A list that grows in blocks and never moves what it holds: a book of many headings costs
// no copies of the list and no memory touched twice as it grows.
template <typename T>
class BlockList {
 public:
  static constexpr std::size_t kBlock = 1024;
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) noexcept { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const noexcept { return blocks_[i / kBlock][i % kBlock]; }
  T& back() noexcept { return (*this)[size_ - 1]; }
  void push_back(const T& v) {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    (*this)[size_++] = v;
  }
  void pop_back() noexcept { --size_; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace

// ---- Gathering. ----

struct HeadingPlanBuilder::State {
  std::string bytes;
  BlockList<Candidate> cands;
  std::vector<ShortLine> shorts;
  bool prev_blank = true;
  bool short_pending = false;  // the last line is short and alone after a blank
  ShortLine pending;
  bool glued_waiting = false;  // the last candidate is a glued_end still without its line
  std::size_t text_lines = 0;  // lines of text (not blank, no candidate) so far
  bool waiting = false;        // lines are skipped until the first candidate
  std::size_t skipped = 0;
  // The last candidate (the list never moves what it holds), looked at by every line of
  // text after it; null while there is none.
  Candidate* last = nullptr;

  void drop_last() {
    cands.pop_back();
    last = cands.empty() ? nullptr : &cands.back();
  }

  std::uint32_t keep(std::string_view raw, bool& cut) {
    const std::size_t n = kept_length(raw);
    cut = n < raw.size();
    const auto at = static_cast<std::uint32_t>(bytes.size());
    bytes.append(raw.substr(0, n));
    return at;
  }
  std::string_view text(std::uint32_t at, std::uint32_t len) const {
    return std::string_view(bytes).substr(at, len);
  }

  void settle_short(bool blank_follows) {
    if (!short_pending) return;
    short_pending = false;
    if (blank_follows && shorts.size() < kRules.max_short_lines)
      shorts.push_back(pending);
    else
      bytes.resize(pending.text_at);  // the copy is not needed
  }

  void blank() {
    settle_short(true);
    prev_blank = true;
  }

  // A line of text. Most lines of a book only lengthen the text after the last candidate:
  // that is done here, inline; the rest below.
  [[gnu::always_inline]] void text_line(std::size_t index, std::string_view raw,
                                        std::string_view left) {
    if (short_pending || glued_waiting || (last && last->gap_nonblank <= kRules.dense_text) ||
        (prev_blank && left.size() <= kRules.short_line)) {
      text_line_at_edge(index, raw, left);
      return;
    }
    if (last) lengthen_last(raw.size());
    ++text_lines;
    prev_blank = false;
  }

  // One more line of text, of `size` bytes, after the last candidate.
  void lengthen_last(std::size_t size) {
    ++last->gap_nonblank;
    last->gap_bytes += size;
    if (size > kRules.long_line) ++last->gap_long;
  }

  void text_line_at_edge(std::size_t index, std::string_view raw, std::string_view left) {
    settle_short(false);
    if (glued_waiting) {
      Candidate& g = *last;
      g.target = index;
      bool cut = false;
      g.target_at = keep(raw, cut);
      g.target_len = static_cast<std::uint32_t>(bytes.size() - g.target_at);
      g.target_cut = cut;
      glued_waiting = false;
    }
    if (last) {
      if (last->gap_nonblank < kRules.dense_text + 1 && plan::reads_as_sentence(left))
        ++last->gap_prose;
      lengthen_last(raw.size());
    }
    if (prev_blank && left.size() <= kRules.short_line && bytes.size() < kRules.max_kept_bytes) {
      const std::string_view t = plan::trim_line(left);
      if (!t.empty() && !plan::ends_in_sentence_mark(t) && !plan::has_clause_mark(t)) {
        bool cut = false;
        pending.line = index;
        pending.text_before = text_lines;
        pending.text_at = keep(raw, cut);
        pending.text_len = static_cast<std::uint32_t>(bytes.size() - pending.text_at);
        short_pending = true;
      }
    }
    ++text_lines;
    prev_blank = false;
  }

  void candidate(std::size_t index, std::string_view raw, const LineShape& shape) {
    settle_short(false);
    if (bytes.size() >= kRules.max_kept_bytes) {  // a book of gigabytes of headings: no more
      text_line(index, raw, raw);
      return;
    }
    if (glued_waiting) {
      // A heading right after the glued numeral: nothing for the numeral to cut.
      drop_last();
      glued_waiting = false;
    }
    Candidate c;
    c.line = index;
    c.shape = shape;
    c.text_before = text_lines;
    c.text_at = keep(raw, c.cut);
    c.text_len = static_cast<std::uint32_t>(bytes.size() - c.text_at);
    cands.push_back(c);
    last = &cands.back();
    glued_waiting = shape.kind == Kind::glued_end;
    prev_blank = false;
  }
};

HeadingPlanBuilder::HeadingPlanBuilder() : state_(std::make_unique<State>()) {}
HeadingPlanBuilder::~HeadingPlanBuilder() = default;

namespace {

// Bytes of blanks at the start of a line: 00..20, "?" and full-width blanks.
std::size_t leading_blanks(std::string_view raw) noexcept {
  std::size_t i = 0;
  const std::size_t n = raw.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (plan::is_blank_or_question(c))
      ++i;
    else if (c == 0xA1 && i + 1 < n && static_cast<unsigned char>(raw[i + 1]) == 0xA1)
      i += 2;
    else
      break;
  }
  return i;
}

// The shape of a line of text that the quick look let through (left: the line after its
// leading blanks); kind none when the line is no candidate.
LineShape candidate_shape(std::string_view left) noexcept {
  // A very long line is a paragraph: only its start may be a heading glued to it, and only
  // its start is read.
  const bool long_line = left.size() > kRules.read_bytes;
  const std::string_view head =
      long_line ? left.substr(0, kept_length(left.substr(0, kRules.read_bytes))) : left;
  LineShape shape = plan::read_shape(plan::trim_line(head));
  if (long_line && (shape.kind == Kind::suffix || shape.kind == Kind::glued_end ||
                    shape.kind == Kind::contents || shape.kind == Kind::bare))
    shape.kind = Kind::none;  // shapes that need the whole line
  if (long_line && shape.kind != Kind::none) shape.prose = shape.runs_on = true;
  return shape;
}

}  // namespace

void HeadingPlanBuilder::line(std::size_t index, std::string_view raw) {
  State& s = *state_;
  const std::size_t i = leading_blanks(raw);
  if (i == raw.size()) {
    if (s.waiting)
      ++s.skipped;
    else
      s.blank();
    return;
  }
  const std::string_view left = raw.substr(i);
  if (plan::may_have_shape(left)) {
    if (const LineShape shape = candidate_shape(left); shape.kind != Kind::none) {
      s.waiting = false;
      s.candidate(index, raw, shape);
      return;
    }
  }
  if (s.waiting)
    ++s.skipped;
  else
    s.text_line(index, raw, left);
}

void HeadingPlanBuilder::start_at_first_candidate() {
  state_->waiting = true;
}

std::size_t HeadingPlanBuilder::skipped_lines() const noexcept {
  return state_->skipped;
}

void HeadingPlanBuilder::append(HeadingPlanBuilder&& tail_builder, std::size_t tail_first) {
  State& s = *state_;
  State& t = *tail_builder.state_;
  if (t.waiting) return;  // no candidate in the tail: its lines were all given to this one
  // What the tail's first candidate did to the lines before it when it came.
  s.settle_short(false);
  if (s.glued_waiting) {
    s.drop_last();  // a heading right after the glued numeral: nothing for the numeral to cut
    s.glued_waiting = false;
  }
  // The tail's lines, texts and counts follow this builder's.
  const std::size_t lines = tail_first;
  const std::size_t texts = s.text_lines;
  const auto bytes = static_cast<std::uint32_t>(s.bytes.size());
  s.bytes.append(t.bytes);
  for (std::size_t k = 0; k < t.cands.size(); ++k) {
    Candidate c = t.cands[k];
    c.line += lines;
    c.text_before += texts;
    c.text_at += bytes;
    if (c.target != kNone) {
      c.target += lines;
      c.target_at += bytes;
    }
    s.cands.push_back(c);
  }
  // One builder stops keeping short lines at the limit: the first ones are kept.
  for (ShortLine l : t.shorts) {
    if (s.shorts.size() >= kRules.max_short_lines) break;
    l.line += lines;
    l.text_before += texts;
    l.text_at += bytes;
    s.shorts.push_back(l);
  }
  s.prev_blank = t.prev_blank;
  s.short_pending = t.short_pending;
  s.pending = t.pending;
  if (s.short_pending) {
    s.pending.line += lines;
    s.pending.text_before += texts;
    s.pending.text_at += bytes;
  }
  s.glued_waiting = t.glued_waiting;
  s.text_lines = texts + t.text_lines;
  s.last = s.cands.empty() ? nullptr : &s.cands.back();
  tail_builder.state_ = std::make_unique<State>();
}

// ---- Deciding. ----

namespace {

// How a heading follows the one before it at its level.
enum class Step : std::uint8_t {
  first,           // the first of its level
  next,            // the next number
  restart,         // 0 or 1 after a new parent
  repeat,          // the same number
  gap,             // one to three numbers skipped
  far_gap,         // four to max_gap skipped
  jump,            // more skipped
  orphan_restart,  // 0 or 1 with no new parent
  late_first,      // 2 or 3 after a new parent
  reach,           // after a long run of lines turned away
  invalid,
};

bool is_good_step(Step s) noexcept {
  return s == Step::next || s == Step::restart || s == Step::repeat || s == Step::gap ||
         s == Step::late_first;
}

struct Member {
  std::size_t line;
  long number;
  bool prose;
};

// The members of a level chained by their numbers.
struct Sequence {
  std::vector<std::size_t> chosen;     // indices of the members, in order
  std::vector<Step> steps;             // how each follows the one before
  std::vector<std::size_t> pred_line;  // the line of the one before (kNone for the first)
  std::size_t good = 0, restarts = 0, orphans = 0, jumps = 0, prose = 0;
  double score = 0;
  double quality() const {
    if (chosen.size() < 2) return chosen.empty() ? 0.0 : 1.0;
    return double(good) / double(chosen.size() - 1);
  }
};

std::pair<double, Step> step_weight(long a, long b, bool new_parent) noexcept {
  const Weights& w = kWeights;
  auto gap = [&](long skipped) -> std::pair<double, Step> {
    if (skipped <= 3) return {w.next + w.gap * double(skipped), Step::gap};
    if (skipped <= kRules.max_gap) return {w.far_gap, Step::far_gap};
    return {w.jump, Step::jump};
  };
  if (!new_parent) {
    if (b == a + 1) return {w.next, Step::next};
    if (b == a) return {w.repeat, Step::repeat};
    if (b > a + 1) return gap(b - a - 1);
    if (b <= 1) return {w.orphan_restart, Step::orphan_restart};
    return {0, Step::invalid};
  }
  if (b <= 1) return {w.restart, Step::restart};
  if (b == a + 1) return {w.next, Step::next};
  if (b > a + 1) return gap(b - a - 1);
  if (b == a) return {w.repeat / 2, Step::repeat};
  if (b <= 3) return {w.late_first, Step::late_first};
  return {0, Step::invalid};
}

// The best chain through the members by their numbers; `parents` are the sorted lines of
// the headings of the levels above.
Sequence sequence_of(const std::vector<Member>& m, const std::vector<std::size_t>& parents) {
  const std::size_t n = m.size();
  Sequence out;
  if (n == 0) return out;
  std::vector<std::size_t> epoch(n);
  for (std::size_t i = 0, p = 0; i < n; ++i) {
    while (p < parents.size() && parents[p] < m[i].line) ++p;
    epoch[i] = p;
  }
  constexpr double kNo = -std::numeric_limits<double>::infinity();
  std::vector<double> best(n, kNo);
  std::vector<std::size_t> prev(n, kNone);
  std::vector<Step> step(n, Step::first);
  const std::size_t K = kRules.window;
  double reach_best = kNo;
  std::size_t reach_at = kNone;
  std::vector<std::size_t> top;  // the window's members by falling best, for its maximum
  std::size_t top_from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > K) {
      const std::size_t j = i - K - 1;  // leaves the window now
      if (best[j] > reach_best) {
        reach_best = best[j];
        reach_at = j;
      }
    }
    if (i > 0) {
      while (top.size() > top_from && best[top.back()] <= best[i - 1]) top.pop_back();
      top_from = std::min(top_from, top.size());
      top.push_back(i - 1);
      while (top_from < top.size() && i > K && top[top_from] < i - K) ++top_from;
    }
    const double window_best = top_from < top.size() ? best[top[top_from]] : kNo;
    const double val = m[i].prose ? kWeights.prose : 0.0;
    best[i] = (m[i].number <= 1 ? kWeights.first_one : kWeights.first_other) + val;
    // The nearest earlier member first; none can follow on better than the window's best
    // one can by the best step there is.
    for (std::size_t j = i; j-- > (i > K ? i - K : 0);) {
      if (best[i] >= window_best + kWeights.next + val) break;
      if (best[j] == kNo) continue;
      const auto [wt, st] = step_weight(m[j].number, m[i].number, epoch[j] != epoch[i]);
      if (st == Step::invalid) continue;
      const double v = best[j] + wt + val;
      if (v > best[i]) {
        best[i] = v;
        prev[i] = j;
        step[i] = st;
      }
    }
    if (reach_at != kNone && m[i].number > m[reach_at].number) {
      const double v = reach_best + kWeights.long_reach + kWeights.next + val;
      if (v > best[i]) {
        best[i] = v;
        prev[i] = reach_at;
        step[i] = Step::reach;
      }
    }
  }
  std::size_t end = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (best[i] > best[end]) end = i;
  out.score = best[end];
  for (std::size_t i = end; i != kNone; i = prev[i]) out.chosen.push_back(i);
  std::reverse(out.chosen.begin(), out.chosen.end());
  for (std::size_t k = 0; k < out.chosen.size(); ++k) {
    const std::size_t i = out.chosen[k];
    const Step st = k == 0 ? Step::first : step[i];
    out.steps.push_back(st);
    out.pred_line.push_back(k == 0 ? kNone : m[out.chosen[k - 1]].line);
    if (is_good_step(st)) ++out.good;
    if (st == Step::restart) ++out.restarts;
    if (st == Step::orphan_restart) ++out.orphans;
    if (st == Step::jump || st == Step::reach) ++out.jumps;
    if (m[i].prose) ++out.prose;
  }
  return out;
}

// The last line at which each of many keys was noted: a table open by address, looked up
// in one or two probes (the keys are hashes already).
class LastLines {
 public:
  void note(std::uint64_t key, std::size_t line) { noted_.push_back({key, line}); }
  void seal() {
    std::size_t size = 16;
    while (size < 2 * noted_.size()) size *= 2;
    slots_.assign(size, {0, kNone});
    mask_ = size - 1;
    for (const auto& [key, line] : noted_) {
      Slot& s = slots_[slot(key)];
      if (s.second == kNone || line > s.second) s = {key, line};
    }
    noted_ = {};
  }
  // kNone when the key was never noted.
  std::size_t last(std::uint64_t key) const {
    return slots_.empty() ? kNone : slots_[slot(key)].second;
  }

 private:
  using Slot = std::pair<std::uint64_t, std::size_t>;
  // The key's slot, or the empty one where it would go.
  std::size_t slot(std::uint64_t key) const {
    std::size_t i = static_cast<std::size_t>(key ^ (key >> 29)) & mask_;
    while (slots_[i].second != kNone && slots_[i].first != key) i = (i + 1) & mask_;
    return i;
  }
  std::vector<Slot> noted_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// The candidates of one shape.
struct Group {
  std::uint16_t key = 0;
  Kind kind = Kind::none;
  std::uint8_t depth = plan::kNoDepth;
  std::uint8_t markdown = 0;     // the number of "#" all its members have, 0 when they differ
  std::vector<std::size_t> idx;  // candidate indices, in book order
  std::vector<Member> members;
  Sequence alone;  // its chain with no parents
  double strength = 0;
};

// One level of an arrangement as tried.
struct LevelTry {
  const Group* group = nullptr;
  Sequence seq;
  std::vector<std::size_t> lines;  // lines of the members chosen, sorted
};

class Decider {
 public:
  Decider(HeadingPlanBuilder::State& s, std::size_t line_count) : s_(s), line_count_(line_count) {}
  HeadingPlan run();

 private:
  enum class Fate : std::uint8_t { open, repeat, contents, taken, dropped };

  HeadingPlanBuilder::State& s_;
  std::size_t line_count_;
  BlockList<Candidate>& cands() { return s_.cands; }
  std::string core_bytes_;  // the normalized heading texts, one after another
  std::vector<std::uint32_t> core_at_;
  std::vector<std::uint64_t> hash_;
  std::vector<Fate> fate_;
  std::vector<int> level_;
  std::vector<unsigned> flags_;
  std::vector<bool> restarts_;  // taken as the first of its level under a parent, not of the book
  std::vector<PlanEntry> contents_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // lines of each contents
  std::unordered_set<std::uint64_t> contents_titles_;
  std::vector<std::size_t> by_line_;  // candidate indices in book order
  std::vector<Group> groups_;
  std::vector<std::size_t> special_lines_;  // lines of unnumbered parts, sorted

  std::string_view raw(std::size_t i) const {
    const Candidate& c = s_.cands[i];
    return s_.text(c.text_at, c.text_len);
  }
  std::string_view core(std::size_t i) const {
    const std::uint32_t end =
        i + 1 < core_at_.size() ? core_at_[i + 1] : static_cast<std::uint32_t>(core_bytes_.size());
    return std::string_view(core_bytes_).substr(core_at_[i], end - core_at_[i]);
  }
  bool heads_text(const Candidate& c) const {
    return c.gap_long > 0 || c.gap_nonblank >= kRules.body_text;
  }
  // Paragraphs follow it: a long line, or lines of text as long as wrapped prose.
  bool heads_prose(const Candidate& c) const {
    return c.gap_long > 0 || (c.gap_nonblank >= kRules.body_text &&
                              c.gap_bytes >= kRules.prose_line * c.gap_nonblank);
  }
  static std::uint64_t key_number(const Candidate& c) {
    return (std::uint64_t(c.shape.key()) << 40) ^ std::uint64_t(c.shape.number + 1);
  }
  void add_index(std::size_t i);
  void find_repeats();
  void find_contents();
  void add_contents(std::size_t c_line, const std::vector<std::size_t>& members);
  void titles_from_contents();
  void build_groups();
  std::vector<LevelTry> choose_levels();
  bool nests(const LevelTry& outer, const LevelTry& inner) const;
  LevelTry level_under(const Group& g, const std::vector<LevelTry>& above) const;
  double score(const std::vector<LevelTry>& levels) const;
  void take_levels(const std::vector<LevelTry>& levels);
  bool fill(int level, std::size_t from, std::size_t to, long want, long stop, bool at_end);
  void fill_gaps(int levels);
  void place_parts();
  void mark_restarts();
  HeadingPlan entries();
};

void Decider::add_index(std::size_t i) {
  const Candidate& c = s_.cands[i];
  const std::string_view t = plan::trim_line(s_.text(c.text_at, c.text_len));
  core_at_.push_back(static_cast<std::uint32_t>(core_bytes_.size()));
  append_normalized(t.substr(std::min<std::size_t>(c.shape.core, t.size())), core_bytes_);
  hash_.push_back(hash_of(std::string_view(core_bytes_).substr(core_at_.back())));
  fate_.push_back(Fate::open);
  level_.push_back(0);
  flags_.push_back(0);
  restarts_.push_back(false);
}

void Decider::find_repeats() {
  auto& cs = cands();
  for (std::size_t i = 1; i < cs.size(); ++i) {
    const Candidate& c = cs[i];
    if (c.shape.kind == Kind::glued_end) continue;
    bool long_between = false;
    for (std::size_t j = i; j-- > 0;) {
      const Candidate& d = cs[j];
      if (c.line - d.line > kRules.repeat_lines) break;
      long_between = long_between || d.gap_long > 0;
      if (long_between) break;
      if (fate_[j] != Fate::open || d.shape.kind == Kind::glued_end) continue;
      if (d.shape.key() == c.shape.key() && d.shape.number == c.shape.number &&
          (core(j).starts_with(core(i)) || core(i).starts_with(core(j)))) {
        fate_[i] = Fate::repeat;
        flags_[j] |= kRepeatKept;
        break;
      }
      if (is_level_kind(d.shape.kind) || d.shape.kind == Kind::special) break;
    }
  }
}

void Decider::add_contents(std::size_t c_line, const std::vector<std::size_t>& members) {
  auto& cs = cands();
  PlanEntry e;
  e.line = c_line;
  e.level = kContentsLevel;
  std::size_t last = c_line;
  for (std::size_t i : members) {
    fate_[i] = Fate::contents;
    contents_titles_.insert(hash_[i]);
    if (cs[i].line == c_line) {
      e.text = std::string(raw(i));
      if (cs[i].cut) e.flags |= kCut;
    }
    last = std::max(last, cs[i].line);
  }
  contents_.push_back(std::move(e));
  spans_.push_back({c_line, last});
}

void Decider::find_contents() {
  auto& cs = cands();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (fate_[i] == Fate::open && cs[i].shape.kind != Kind::glued_end && !cs[i].shape.prose)
      order.push_back(i);
  auto dense = [&](std::size_t a, std::size_t b) {
    return cs[b].line - cs[a].line <= kRules.dense_lines &&
           cs[a].gap_nonblank <= kRules.dense_text && cs[a].gap_long == 0 && cs[a].gap_prose == 0;
  };
  // The runs of headings close together, each with the candidate just before it.
  struct Run {
    std::vector<std::size_t> members;
    std::size_t before;
  };
  std::vector<Run> runs;
  std::vector<bool> in_list(cs.size(), false);
  LastLines last_seen;  // the last line of each text
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (fate_[i] == Fate::open) last_seen.note(hash_[i], cs[i].line);
  last_seen.seal();
  for (std::size_t k = 0; k < order.size();) {
    std::size_t e = k;
    while (e + 1 < order.size() && dense(order[e], order[e + 1])) ++e;
    Run r{std::vector<std::size_t>(order.begin() + static_cast<std::ptrdiff_t>(k),
                                   order.begin() + static_cast<std::ptrdiff_t>(e) + 1),
          k > 0 ? order[k - 1] : kNone};
    k = e + 1;
    if (r.members.size() < 2) continue;
    // The body's first headings may follow the contents closely: an entry that heads a
    // paragraph, that one of the first entries already names, or whose shape no other
    // entry has and whose text never comes again (一 over the essays after it) is no entry.
    std::unordered_set<std::uint64_t> head;
    std::array<std::size_t, 16> kinds{};
    for (std::size_t j = 0, n = 0; j < r.members.size(); ++j) {
      const Candidate& c = cs[r.members[j]];
      ++kinds[static_cast<std::size_t>(c.shape.kind)];
      if (c.shape.kind != Kind::contents && n < kRules.contents_head) {
        head.insert(hash_[r.members[j]]);
        ++n;
      }
    }
    while (r.members.size() > kRules.contents_head) {
      const std::size_t i = r.members.back();
      const std::size_t kind = static_cast<std::size_t>(cs[i].shape.kind);
      const bool lone = kinds[kind] == 1 && last_seen.last(hash_[i]) == cs[i].line;
      if (!heads_prose(cs[i]) && !head.count(hash_[i]) && !lone) break;
      --kinds[kind];
      r.members.pop_back();
    }
    // A part's heading may stand right before the list of its chapters: a first entry of a
    // shape no other entry has, whose text never comes again, opens the list but is none.
    std::unordered_map<std::uint16_t, std::size_t> keys;
    for (std::size_t i : r.members) ++keys[cs[i].shape.key()];
    while (r.members.size() > kRules.min_contents) {
      const std::size_t i = r.members.front();
      if (cs[i].shape.kind == Kind::contents || keys[cs[i].shape.key()] > 1 ||
          last_seen.last(hash_[i]) != cs[i].line)
        break;
      r.before = i;
      r.members.erase(r.members.begin());
    }
    if (r.members.size() >= kRules.min_contents)
      for (std::size_t i : r.members) in_list[i] = true;
    runs.push_back(std::move(r));
  }
  // Where each heading text stands, and where each shape with its number heads text,
  // outside such lists (a list of short pieces says its titles and numbers again).
  LastLines last_core, last_number;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (fate_[i] != Fate::open || in_list[i]) continue;
    last_core.note(hash_[i], cs[i].line);
    if (cs[i].shape.number >= 0 && heads_text(cs[i]))
      last_number.note(key_number(cs[i]), cs[i].line);
  }
  last_core.seal();
  last_number.seal();
  for (Run& r : runs) {
    std::vector<std::size_t>& run = r.members;
    std::size_t counted = 0, recurring = 0;
    const std::size_t end_line = cs[run.back()].line;
    for (std::size_t i : run) {
      if (cs[i].shape.kind == Kind::contents) continue;
      ++counted;
      // A list's numbers come again anywhere: only its titles count.
      const bool numbered = cs[i].shape.number >= 0 && !is_weak_kind(cs[i].shape.kind);
      const std::size_t c = last_core.last(hash_[i]);
      const std::size_t n = numbered ? last_number.last(key_number(cs[i])) : kNone;
      if ((c != kNone && c > end_line) || (n != kNone && n > end_line)) ++recurring;
    }
    bool titled = false;  // a 目录 line opens it
    for (std::size_t i : run) titled = titled || cs[i].shape.kind == Kind::contents;
    if (counted < (titled ? 2 : kRules.min_contents) ||
        double(recurring) < kRules.contents_recur * double(counted))
      continue;
    // The C entry: a 目录 line that opens the run or stands a little before it.
    const std::size_t before = r.before;
    std::size_t c_line = cs[run.front()].line;
    if (cs[run.front()].shape.kind != Kind::contents && before != kNone &&
        fate_[before] == Fate::open && cs[before].shape.kind == Kind::contents &&
        cs[run.front()].line - cs[before].line <= kRules.contents_reach &&
        cs[before].gap_long == 0) {
      run.insert(run.begin(), before);
      c_line = cs[before].line;
    }
    add_contents(c_line, run);
  }
  // A 目录 line over a list of short titles, none of them numbered: a contents too. Any
  // other 目录 line heads nothing.
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (fate_[i] != Fate::open || cs[i].shape.kind != Kind::contents) continue;
    if (cs[i].gap_long == 0 && cs[i].gap_nonblank >= kRules.body_text)
      add_contents(cs[i].line, {i});
    else
      fate_[i] = Fate::dropped;
  }
  std::sort(spans_.begin(), spans_.end());
  // The short lines inside a contents, and those just after it, are its entries too.
  for (const auto& [from, to] : spans_) {
    std::size_t reach = to;
    for (const ShortLine& sl : s_.shorts) {
      if (sl.line <= from) continue;
      if (sl.line > reach + kRules.contents_trail) break;
      const std::string_view t = plan::trim_line(s_.text(sl.text_at, sl.text_len));
      contents_titles_.insert(hash_of(normalized(t)));
      reach = std::max(reach, sl.line);
    }
  }
}

void Decider::titles_from_contents() {
  if (contents_titles_.empty()) return;
  auto& cs = cands();
  std::unordered_set<std::size_t> lines;
  for (std::size_t i = 0; i < cs.size(); ++i) lines.insert(cs[i].line);
  if (spans_.empty()) return;
  const std::size_t first_end = spans_.front().second;
  std::vector<Candidate> found;
  std::size_t next = 0;  // the first candidate after the short line
  for (const ShortLine& sl : s_.shorts) {
    if (sl.line <= first_end || lines.count(sl.line)) continue;
    while (next < cs.size() && cs[next].line < sl.line) ++next;
    const std::size_t text_after =
        (next < cs.size() ? cs[next].text_before : s_.text_lines) - sl.text_before - 1;
    if (text_after < kRules.body_text) continue;  // it heads no text
    bool inside = false;
    for (const auto& [from, to] : spans_)
      inside = inside || (sl.line >= from && sl.line <= to + kRules.contents_trail);
    if (inside) continue;
    const std::string_view t = plan::trim_line(s_.text(sl.text_at, sl.text_len));
    if (!contents_titles_.count(hash_of(normalized(t)))) continue;
    Candidate c;
    c.line = sl.line;
    c.shape.kind = Kind::special;
    c.text_at = sl.text_at;
    c.text_len = sl.text_len;
    c.from_contents = true;
    c.text_before = sl.text_before;
    found.push_back(c);
  }
  for (const Candidate& c : found) {
    cs.push_back(c);
    add_index(cs.size() - 1);
  }
}

void Decider::build_groups() {
  auto& cs = cands();
  by_line_.resize(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) by_line_[i] = i;
  std::stable_sort(by_line_.begin(), by_line_.end(),
                   [&](std::size_t a, std::size_t b) { return cs[a].line < cs[b].line; });
  std::unordered_map<std::uint16_t, std::size_t> at;
  for (std::size_t i : by_line_) {
    const Candidate& c = cs[i];
    if (fate_[i] != Fate::open) continue;
    if (c.shape.kind == Kind::special) special_lines_.push_back(c.line);
    if (!is_level_kind(c.shape.kind)) continue;
    auto [it, fresh] = at.try_emplace(c.shape.key(), groups_.size());
    if (fresh) {
      Group g;
      g.key = c.shape.key();
      g.kind = c.shape.kind;
      g.depth = c.shape.depth;
      g.markdown = c.shape.markdown;
      groups_.push_back(std::move(g));
    }
    Group& g = groups_[it->second];
    if (g.markdown != c.shape.markdown) g.markdown = 0;
    g.idx.push_back(i);
    g.members.push_back({c.line, c.shape.number, c.shape.prose});
  }
  // Each shape alone: its chain, and whether it can be a level at all.
  std::vector<Group> kept;
  for (Group& g : groups_) {
    g.alone = sequence_of(g.members, {});
    const std::size_t n = g.alone.chosen.size();
    if (n < 2) continue;
    const bool weak = is_weak_kind(g.kind);
    if (g.alone.quality() < (weak ? kRules.min_weak_quality : kRules.min_quality)) continue;
    if (weak) {
      if (n < kRules.min_weak) continue;
      // Text between one heading and the next of the shape: a list's items have none.
      std::size_t with_text = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const Candidate& c = cs[g.idx[g.alone.chosen[k]]];
        const std::size_t to =
            k + 1 < n ? cs[g.idx[g.alone.chosen[k + 1]]].text_before : s_.text_lines;
        with_text += to - c.text_before >= kRules.body_text || c.gap_long > 0 ? 1 : 0;
      }
      if (double(with_text) < kRules.min_heads_text * double(n)) continue;
      if (g.kind == Kind::bare && n >= kRules.page_count) {
        // Page numbers: evenly spaced through the text.
        double sum = 0, sq = 0;
        for (std::size_t k = 1; k < n; ++k) {
          const double d =
              double(g.members[g.alone.chosen[k]].line - g.members[g.alone.chosen[k - 1]].line);
          sum += d;
          sq += d * d;
        }
        const double mean = sum / double(n - 1);
        const double dev = std::sqrt(std::max(0.0, sq / double(n - 1) - mean * mean));
        if (dev < kRules.page_spread * mean) continue;
      }
    }
    g.strength = double(n) * (weak ? kWeights.weak : 1.0);
    kept.push_back(std::move(g));
  }
  std::sort(kept.begin(), kept.end(),
            [](const Group& a, const Group& b) { return a.strength > b.strength; });
  if (kept.size() > kRules.max_groups) kept.resize(kRules.max_groups);
  groups_ = std::move(kept);
}

bool Decider::nests(const LevelTry& outer, const LevelTry& inner) const {
  const std::vector<std::size_t>& a = outer.lines;
  const std::vector<std::size_t>& b = inner.lines;
  if (a.empty() || b.empty()) return false;
  const std::uint8_t ma = outer.group->markdown, mb = inner.group->markdown;
  const bool markdown_says = ma > 0 && mb > ma;
  const std::uint8_t da = outer.group->depth, db = inner.group->depth;
  const bool deeper = da != plan::kNoDepth && db != plan::kNoDepth && da < db;
  if (b.size() <= a.size() && !markdown_says && !deeper) return false;
  // Outer headings with an inner one before the next.
  std::size_t with = 0;
  for (std::size_t k = 0, j = 0; k < a.size(); ++k) {
    const std::size_t to = k + 1 < a.size() ? a[k + 1] : kNone;
    while (j < b.size() && b[j] <= a[k]) ++j;
    if (j < b.size() && b[j] < to) ++with;
  }
  const std::size_t before =
      static_cast<std::size_t>(std::lower_bound(b.begin(), b.end(), a.front()) - b.begin());
  if (double(before) > kRules.max_orphans * double(b.size())) return false;
  // Restarts of the inner level: after an outer heading, or after an unnumbered part.
  std::size_t restarts = inner.seq.restarts, aligned = inner.seq.restarts;
  for (std::size_t k = 0; k < inner.seq.steps.size(); ++k) {
    if (inner.seq.steps[k] != Step::orphan_restart) continue;
    ++restarts;
    const std::size_t line = inner.lines[k], pred = inner.seq.pred_line[k];
    const auto s = std::upper_bound(special_lines_.begin(), special_lines_.end(), pred);
    if (s != special_lines_.end() && *s < line) ++aligned;
  }
  const double aligned_share = restarts ? double(aligned) / double(restarts) : 1.0;
  if (aligned_share < kRules.min_aligned) return false;
  if (markdown_says) return true;
  if (b.size() > a.size() && double(with) >= kRules.min_nesting * double(a.size())) return true;
  // An inner level that only some parents hold (sections in a few chapters): its word
  // says it is deeper, it starts again under each parent that holds it, and its numbers
  // follow on.
  return deeper && with >= 2 && aligned_share >= kRules.strict_aligned &&
         inner.seq.quality() >= kRules.min_weak_quality;
}

LevelTry Decider::level_under(const Group& g, const std::vector<LevelTry>& above) const {
  std::vector<std::size_t> parents;
  for (const LevelTry& t : above) {
    std::vector<std::size_t> merged;
    std::merge(parents.begin(), parents.end(), t.lines.begin(), t.lines.end(),
               std::back_inserter(merged));
    parents = std::move(merged);
  }
  LevelTry t;
  t.group = &g;
  t.seq = above.empty() ? g.alone : sequence_of(g.members, parents);
  for (std::size_t k : t.seq.chosen) t.lines.push_back(g.members[k].line);
  return t;
}

double Decider::score(const std::vector<LevelTry>& levels) const {
  double score = 0;
  for (const LevelTry& t : levels) {
    const bool weak = is_weak_kind(t.group->kind);
    score += double(t.seq.chosen.size()) * (weak ? kWeights.weak : 1.0) +
             kWeights.jump * double(t.seq.jumps) + kWeights.prose_taken * double(t.seq.prose) +
             kWeights.unexplained * double(t.seq.orphans);
  }
  // An outermost level that spans little of the book is no outline of it. Its last
  // heading holds about as much of the book as the others do.
  const std::vector<std::size_t>& top = levels.front().lines;
  if (top.size() > 1 && line_count_ > 0) {
    const double n = double(top.size());
    const double span = double(top.back() - top.front()) * n / (n - 1) / double(line_count_);
    score *= std::clamp(span / kRules.min_span, 0.1, 1.0);
  }
  return score;
}

std::vector<LevelTry> Decider::choose_levels() {
  std::vector<LevelTry> best;
  double best_score = -std::numeric_limits<double>::infinity();
  const std::size_t n = groups_.size();
  // Outer before inner: fewer "#", not deeper by its word, and fewer headings unless its
  // word says it is the outer one.
  auto may_hold = [&](const Group& a, const Group& b) {
    if (a.markdown > 0 && b.markdown > 0) return a.markdown < b.markdown;
    if (a.depth != plan::kNoDepth && b.depth != plan::kNoDepth) {
      if (a.depth > b.depth) return false;
      if (a.depth < b.depth) return true;
    }
    return a.alone.chosen.size() < b.alone.chosen.size();
  };
  auto consider = [&](const std::vector<LevelTry>& levels) {
    const double s = score(levels);
    if (s > best_score + 1e-9) {
      best_score = s;
      best = levels;
    }
  };
  // Each arrangement grows from the one above it; an inner level is chained once for each
  // arrangement of the levels above, and only where it nests under them.
  std::vector<LevelTry> levels;
  for (std::size_t a = 0; a < n; ++a) {
    levels = {level_under(groups_[a], {})};
    consider(levels);
    for (std::size_t b = 0; b < n; ++b) {
      if (b == a || !may_hold(groups_[a], groups_[b])) continue;
      levels.resize(1);
      levels.push_back(level_under(groups_[b], levels));
      if (!nests(levels[0], levels[1])) continue;
      consider(levels);
      for (std::size_t c = 0; c < n; ++c) {
        if (c == a || c == b || !may_hold(groups_[b], groups_[c])) continue;
        levels.resize(2);
        levels.push_back(level_under(groups_[c], levels));
        if (!nests(levels[1], levels[2])) continue;
        consider(levels);
      }
    }
  }
  return best;
}

void Decider::take_levels(const std::vector<LevelTry>& levels) {
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const LevelTry& t = levels[l];
    for (std::size_t k = 0; k < t.seq.chosen.size(); ++k) {
      const std::size_t i = t.group->idx[t.seq.chosen[k]];
      fate_[i] = Fate::taken;
      level_[i] = static_cast<int>(l) + 1;
      const Step st = t.seq.steps[k];
      if (st == Step::gap || st == Step::far_gap || st == Step::jump || st == Step::reach)
        flags_[i] |= kGapBefore;
      if (st == Step::repeat) flags_[i] |= kSameNumber;
      if (st == Step::orphan_restart) flags_[i] |= kRestart;
      restarts_[i] = st == Step::orphan_restart || st == Step::restart;
      if (cands()[i].shape.prose) flags_[i] |= kProse;
    }
  }
}

bool Decider::fill(int level, std::size_t from, std::size_t to, long want, long stop, bool at_end) {
  // The candidates after `from` and before `to`, by the line index of by_line_.
  auto& cs = cands();
  const auto first =
      std::upper_bound(by_line_.begin(), by_line_.end(), from,
                       [&](std::size_t line, std::size_t i) { return line < cs[i].line; });
  bool filled = false;
  std::size_t after = from;
  while (want < stop) {
    // The first line of a near shape with the number wanted; one that reads as prose only
    // when no other has it.
    std::size_t pick = kNone;
    for (int pass = 0; pass < 2 && pick == kNone; ++pass) {
      for (auto it = first; it != by_line_.end(); ++it) {
        const std::size_t i = *it;
        const Candidate& c = cs[i];
        if (c.line >= to) break;
        if (c.line <= after || fate_[i] != Fate::open || c.shape.number != want) continue;
        if (c.shape.kind == Kind::special || c.shape.kind == Kind::contents ||
            c.shape.kind == Kind::markdown || (pass == 0 && c.shape.prose))
          continue;
        // Another English heading word is another thing (Section 4 is no CHAPTER IV). After
        // a level's last heading nothing bounds the numbers, and lists, notes and other
        // headings number their items too: only a heading that lost a part of its shape
        // (二十三章, 第二十三, a numeral glued to a paragraph) goes on.
        if (c.shape.kind == Kind::english) continue;
        if (at_end && c.shape.kind != Kind::glued_end && c.shape.kind != Kind::no_di &&
            c.shape.kind != Kind::no_unit)
          continue;
        if (c.shape.kind == Kind::glued_end && (c.target == kNone || c.target >= to)) continue;
        pick = i;
        break;
      }
    }
    if (pick == kNone) break;
    const Candidate& c = cs[pick];
    fate_[pick] = Fate::taken;
    level_[pick] = level;
    flags_[pick] |= kFillsGap | (c.shape.kind == Kind::glued_end ? kGluedBefore : 0u);
    if (c.shape.prose) flags_[pick] |= kProse;
    after = c.shape.kind == Kind::glued_end ? c.target : c.line;
    ++want;
    filled = true;
  }
  return filled;
}

void Decider::fill_gaps(int levels) {
  auto& cs = cands();
  for (int l = 1; l <= levels; ++l) {
    // Headings of this level and of the levels above, in book order.
    std::vector<std::size_t> here, above;
    for (std::size_t i : by_line_) {
      if (fate_[i] != Fate::taken) continue;
      if (level_[i] == l) here.push_back(i);
      if (level_[i] < l) above.push_back(cs[i].line);
    }
    for (std::size_t k = 0; k < here.size(); ++k) {
      const Candidate& a = cs[here[k]];
      const auto p = std::upper_bound(above.begin(), above.end(), a.line);
      const std::size_t parent = p != above.end() ? *p : line_count_;
      if (k + 1 < here.size() && cs[here[k + 1]].line < parent) {
        // A gap between two headings under one parent.
        const Candidate& b = cs[here[k + 1]];
        if (b.shape.number > a.shape.number + 1 &&
            fill(l, a.line, b.line, a.shape.number + 1, b.shape.number, false))
          flags_[here[k + 1]] &= ~kGapBefore;
      } else {
        // The last heading under its parent: the numbers may go on in another shape.
        fill(l, a.line, parent, a.shape.number + 1, std::numeric_limits<long>::max(), true);
      }
    }
  }
  // A gap may remain before a heading after the filled ones.
  for (int l = 1; l <= levels; ++l) {
    long last = -1;
    std::size_t last_line = 0;
    std::vector<std::size_t> above;
    for (std::size_t i : by_line_)
      if (fate_[i] == Fate::taken && level_[i] < l) above.push_back(cs[i].line);
    for (std::size_t i : by_line_) {
      if (fate_[i] != Fate::taken || level_[i] != l) continue;
      const Candidate& c = cs[i];
      const auto p = std::upper_bound(above.begin(), above.end(), last_line);
      const bool new_parent = p != above.end() && *p < c.line;
      if (last >= 0 && !new_parent && c.shape.number > last + 1) flags_[i] |= kGapBefore;
      last = c.shape.number;
      last_line = c.line;
    }
  }
}

void Decider::place_parts() {
  auto& cs = cands();
  struct Placed {
    std::size_t line;
    int level;
    bool restart;  // its number starts again after others of its level
    bool numbered;
  };
  std::vector<Placed> placed;
  for (std::size_t i : by_line_)
    if (fate_[i] == Fate::taken) placed.push_back({cs[i].line, level_[i], restarts_[i], true});
  int levels = 0;
  std::vector<std::uint8_t> level_markdown(4, 0);
  for (std::size_t i : by_line_)
    if (fate_[i] == Fate::taken) {
      levels = std::max(levels, level_[i]);
      if (cs[i].shape.markdown)
        level_markdown[static_cast<std::size_t>(level_[i])] = cs[i].shape.markdown;
    }
  int container_level = 0;  // the level of the 作品相关 whose parts follow
  for (std::size_t i : by_line_) {
    const Candidate& c = cs[i];
    if (fate_[i] != Fate::open) continue;
    const bool markdown = c.shape.kind == Kind::markdown;
    if (c.shape.kind != Kind::special && !markdown) continue;
    const auto at =
        std::lower_bound(placed.begin(), placed.end(), c.line,
                         [](const Placed& p, std::size_t line) { return p.line < line; });
    const Placed* prev = at != placed.begin() ? &*(at - 1) : nullptr;
    const Placed* next = nullptr;
    for (auto it = at; it != placed.end(); ++it)
      if (it->numbered) {
        next = &*it;
        break;
      }
    if (prev && prev->numbered) container_level = 0;
    int level = 0;
    if (markdown) {
      for (int l = 1; l <= levels; ++l)
        if (level_markdown[static_cast<std::size_t>(l)] == c.shape.markdown) level = l;
      if (level == 0) {
        fate_[i] = Fate::dropped;  // a "#" line of no level: the book's title
        continue;
      }
    } else if (container_level > 0) {
      level = std::min(container_level + 1, 3);
    } else {
      Place place = c.shape.place;
      if (c.from_contents) place = next ? Place::front : Place::top;
      if ((place == Place::front || place == Place::container) && prev && next &&
          next->level > prev->level) {
        level = next->level;  // a part that opens its parent: PREFACE after VOLUME I
      } else if (place == Place::top) {
        level = 1;
      } else if (next && next->restart && next->level > 1 && prev && prev->level >= next->level) {
        level = next->level - 1;  // the parent of the restart that follows
      } else if (place == Place::front || place == Place::container) {
        level = next ? next->level : prev ? prev->level : 1;
      } else {
        level = prev ? prev->level : next ? next->level : 1;
      }
      if (place == Place::container) container_level = level;
    }
    level = std::clamp(level, 1, 3);
    fate_[i] = Fate::taken;
    level_[i] = level;
    flags_[i] |= kUnnumbered | (c.from_contents ? kFromContents : 0u);
    placed.insert(at, {c.line, level, false, false});
  }
}

void Decider::mark_restarts() {
  // A restart that an unnumbered part explains is no surprise.
  auto& cs = cands();
  std::vector<std::pair<std::size_t, int>> taken;
  for (std::size_t i : by_line_)
    if (fate_[i] == Fate::taken) taken.push_back({cs[i].line, level_[i]});
  for (std::size_t i : by_line_) {
    if (fate_[i] != Fate::taken || !(flags_[i] & kRestart)) continue;
    const auto at = std::lower_bound(taken.begin(), taken.end(), std::make_pair(cs[i].line, 0));
    for (auto it = at; it != taken.begin();) {
      --it;
      if (it->second == level_[i]) break;
      if (it->second < level_[i]) {
        flags_[i] &= ~kRestart;
        break;
      }
    }
  }
}

HeadingPlan Decider::entries() {
  auto& cs = cands();
  HeadingPlan plan;
  plan.summary.line_count = line_count_;
  // The tables of contents go among the headings in book order (the headings are in book
  // order, but for a glued heading's line, which is the line after its own), a heading
  // before a contents of the same line; one entry a line: a glued heading's line that is a
  // heading itself keeps the first. Made in one pass into the one list.
  std::sort(contents_.begin(), contents_.end(),
            [](const PlanEntry& a, const PlanEntry& b) { return a.line < b.line; });
  plan.entries.reserve(cs.size() + contents_.size());
  const auto add = [&](PlanEntry&& e) {
    if (!plan.entries.empty() && plan.entries.back().line == e.line) return;
    plan.entries.push_back(std::move(e));
  };
  auto next_contents = contents_.begin();
  for (std::size_t i : by_line_) {
    const Candidate& c = cs[i];
    if (fate_[i] != Fate::taken) {
      if (c.shape.kind != Kind::glued_end && c.shape.kind != Kind::no_di &&
          c.shape.kind != Kind::no_unit && !c.from_contents)
        ++plan.summary.turned_away;
      continue;
    }
    PlanEntry e;
    e.level = level_[i];
    e.number = c.shape.number;
    e.flags = flags_[i] | (c.cut ? kCut : 0u) | (c.shape.runs_on ? kRunsOn : 0u);
    if (c.shape.kind == Kind::glued_end) {
      e.line = c.target;
      e.text = std::string(s_.text(c.target_at, c.target_len));
      e.flags = (e.flags & ~(kCut | kRunsOn | kProse)) | (c.target_cut ? kCut : 0u);
      const std::string_view t = plan::trim_line(raw(i));
      e.heading = std::string(t.substr(std::min<std::size_t>(c.shape.core, t.size())));
    } else {
      e.line = c.line;
      e.text = std::string(raw(i));
    }
    while (next_contents != contents_.end() && next_contents->line < e.line)
      add(std::move(*next_contents++));
    add(std::move(e));
  }
  while (next_contents != contents_.end()) add(std::move(*next_contents++));
  for (const PlanEntry& e : plan.entries) {
    PlanLevelSummary& s = plan.summary.levels[static_cast<std::size_t>(e.level)];
    if (s.count++ == 0) s.example = std::string(plan::trim_line(e.text));
  }
  return plan;
}

HeadingPlan Decider::run() {
  const std::size_t n = cands().size();
  core_at_.reserve(n);
  core_bytes_.reserve(s_.bytes.size());
  hash_.reserve(n);
  fate_.reserve(n);
  level_.reserve(n);
  flags_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) add_index(i);
  find_repeats();
  find_contents();
  titles_from_contents();
  build_groups();
  const std::vector<LevelTry> levels = choose_levels();
  take_levels(levels);
  fill_gaps(static_cast<int>(levels.size()));
  place_parts();
  mark_restarts();
  return entries();
}

}  // namespace

HeadingPlan HeadingPlanBuilder::finish(std::size_t line_count) {
  state_->settle_short(true);
  if (state_->glued_waiting) {
    state_->drop_last();  // a numeral on the book's last line cuts nothing
    state_->glued_waiting = false;
  }
  Decider d(*state_, line_count);
  HeadingPlan plan = d.run();
  state_ = std::make_unique<State>();
  return plan;
}

HeadingPlan plan_of(std::span<const std::string_view> lines) {
  HeadingPlanBuilder b;
  for (std::size_t i = 0; i < lines.size(); ++i) b.line(i, lines[i]);
  return b.finish(lines.size());
}

std::string_view plan_flag_name(PlanFlag flag) noexcept {
  switch (flag) {
    case kFillsGap:
      return "fills_gap";
    case kGapBefore:
      return "gap_before";
    case kRepeatKept:
      return "repeat_kept";
    case kSameNumber:
      return "same_number";
    case kRestart:
      return "restart";
    case kUnnumbered:
      return "unnumbered";
    case kFromContents:
      return "from_contents";
    case kGluedBefore:
      return "glued_before";
    case kRunsOn:
      return "runs_on";
    case kProse:
      return "prose";
    case kCut:
      return "cut";
  }
  return {};
}

}  // namespace filefg
