// Suggested marks, each proposal checked by a run of the split decisions over the lines
// that may matter to it, with a writer that only notes where each piece begins.
#include "plan/suggest_book.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "source/book.hpp"
#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

constexpr std::size_t kChecked = 6;  // proposals checked by a run
constexpr std::size_t kKept = 4;     // the choice and three alternatives
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

class SilentHost : public RunHost {
 public:
  void message(std::string_view) override {}
  bool numbering() override { return false; }
};

// Notes the book index of the first line of every body piece, and its level; the decisions
// see fewer lines than the book has, and `fed` maps each line they saw back to the book.
class StartsStream : public PieceStream {
 public:
  explicit StartsStream(const std::vector<std::size_t>& fed) : fed_(fed) {}
  WriteResult begin(const PieceHead& head) override {
    if (!head.preamble) starts.push_back({fed_[head.first_line], head.level, head.contents});
    return {};
  }
  bool add(std::string_view, bool) override { return true; }
  WriteResult end() override { return {}; }
  std::vector<detail::PieceStart> starts;

 private:
  const std::vector<std::size_t>& fed_;
};

}  // namespace

namespace detail {

std::vector<PieceStart> piece_heads(const HeadingLines& book, std::size_t preamble_end,
                                    const Marks& marks) {
  // The lines the decisions see, each with its book index: the kept lines, and for each
  // run of other lines its first one or two (as blanks).
  std::vector<std::size_t> fed;
  fed.reserve(book.lines.size() * 3 + 2);
  std::size_t next = 0;  // book index of the next line not yet fed
  auto stand_in = [&](std::size_t upto) {
    for (std::size_t k = next; k < upto && k < next + 2; ++k) fed.push_back(k);
  };
  std::size_t fed_preamble_end = kNone;
  for (std::size_t j = 0; j < book.lines.size(); ++j) {
    stand_in(book.index[j]);
    if (book.index[j] == preamble_end) fed_preamble_end = fed.size();
    fed.push_back(book.index[j]);
    next = book.index[j] + 1;
  }
  stand_in(book.line_count);

  // A plan names book lines; the decisions count the lines they are fed.
  Marks fed_marks = marks;
  if (marks.plan) {
    auto rows = std::make_shared<PlanRows>();
    for (const PlanRow& r : *marks.plan) {
      const auto at = std::lower_bound(fed.begin(), fed.end(), r.line);
      if (at != fed.end() && *at == r.line)
        rows->push_back({static_cast<std::size_t>(at - fed.begin()), r.level});
    }
    fed_marks.plan = std::move(rows);
  }
  SilentHost host;
  StartsStream out(fed);
  StreamSplitter splitter(fed_marks, host, out, fed.size(), fed_preamble_end);
  splitter.start();
  std::size_t j = 0;
  for (std::size_t i : fed) {
    const bool kept = j < book.index.size() && book.index[j] == i;
    if (!splitter.line(kept ? book.lines[j++] : std::string_view(), kept ? -1 : 0, false)) break;
  }
  (void)splitter.finish();
  return std::move(out.starts);
}

std::vector<std::size_t> piece_starts(const HeadingLines& book, std::size_t preamble_end,
                                      const Marks& marks) {
  std::vector<std::size_t> starts;
  for (const PieceStart& p : piece_heads(book, preamble_end, marks)) starts.push_back(p.line);
  return starts;
}

}  // namespace detail

std::vector<Suggestion> suggest_marks(const HeadingLines& book, std::size_t preamble_end,
                                      const SuggestOptions& options) {
  std::vector<Suggestion> proposals = propose_marks(book, options);
  if (proposals.size() > kChecked) proposals.resize(kChecked);
  for (Suggestion& s : proposals) {
    const std::vector<std::size_t> starts =
        detail::piece_starts(book, preamble_end, Marks{s.mark1, s.mark2, s.mark3, s.match_case});
    s.score = verified_score(s, starts, book.line_count);
  }
  proposals.erase(std::remove_if(proposals.begin(), proposals.end(),
                                 [](const Suggestion& s) { return std::isinf(s.score); }),
                  proposals.end());
  std::stable_sort(proposals.begin(), proposals.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });
  if (proposals.size() > kKept) proposals.resize(kKept);
  return proposals;
}

std::vector<Suggestion> suggest_marks(std::span<const std::string_view> lines,
                                      const SuggestOptions& options) {
  std::size_t preamble_end = kNone;
  for (std::size_t i = 0; i < lines.size() && preamble_end == kNone; ++i)
    if (find_plain(lines[i], "////")) preamble_end = i;
  HeadingLines book = heading_lines_of(lines);
  if (preamble_end != kNone) {
    // The decisions must see the line that ends the preamble.
    const auto at = std::lower_bound(book.index.begin(), book.index.end(), preamble_end);
    if (at == book.index.end() || *at != preamble_end) {
      const auto k = at - book.index.begin();
      book.lines.insert(book.lines.begin() + k, lines[preamble_end]);
      book.index.insert(at, preamble_end);
    }
  }
  return suggest_marks(book, preamble_end, options);
}

BookSuggestion suggest_for_book(const std::filesystem::path& source, FileSystem& fs,
                                const SuggestOptions& options, SourceEncoding encoding) {
  BookSuggestion result;
  OpenedBook book = loadsource(source, fs, encoding);
  // The lines are read as the run reads them; only those that may matter are kept.
  struct Keep : LineReceiver {
    HeadingLineStore store;
    std::size_t index = 0;
    std::size_t preamble_end = kNone;
    std::string scratch;
    bool line(std::string_view text, unsigned char, bool) override {
      store.offer(index, questions_as_blanks(text, scratch), index == preamble_end);
      ++index;
      return true;
    }
  };
  std::optional<Keep> keep;
  const auto fresh = [&](const BookSurvey& s) -> LineReceiver* {
    keep.emplace();
    keep->preamble_end = s.preamble_end;
    return &*keep;
  };
  if (read_book(book, fresh) != BookStatus::ok) {
    result.status = run_status(book.status);
    result.message = book.message;
    return result;
  }
  const HeadingLines lines = keep->store.lines(keep->index);
  result.book_lines = lines.line_count;
  result.proposals = suggest_marks(lines, book.survey.preamble_end, options);
  return result;
}

}  // namespace filefg
