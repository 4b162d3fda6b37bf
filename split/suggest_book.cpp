// Suggested marks, each proposal checked by a run of the split decisions over the book's
// lines with a writer that only notes where each piece begins.
#include "split/suggest_book.hpp"

#include <algorithm>
#include <cmath>

#include "source/loader.hpp"
#include "split/splitter.hpp"
#include "text/lines.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

// Only the first six proposals are run through a split; with ten proposals, four are cut before
// any run.
constexpr std::size_t kChecked = 6;  // proposals checked by a run
constexpr std::size_t kKept = 4;     // the choice and three alternatives

// Drops every message and answers no to numbering, so a checking run shows nothing.
class SilentHost : public RunHost {
 public:
  void message(std::string_view) override {}
  bool numbering() override { return false; }
};

// Writes nothing to disk: it notes the first line of each body piece in the order written, skips
// the preamble, and returns a default-made WriteResult.
class StartsSink : public PieceSink {
 public:
  WriteResult write(const Piece& piece) override {
    if (!piece.preamble) starts.push_back(piece.first_line);
    return {};
  }
  std::vector<std::size_t> starts;
};

}  // namespace

std::vector<Suggestion> suggest_marks(std::span<const std::string_view> lines,
                                      std::span<const unsigned char> heads,
                                      const SuggestOptions& options) {
  std::vector<Suggestion> proposals = propose_marks(lines, options);
  if (proposals.size() > kChecked) proposals.resize(kChecked);
  // Each proposal gets a fresh host and sink, so its piece starts never mix with another's.
  for (Suggestion& s : proposals) {
    SilentHost host;
    StartsSink sink;
    split_book(lines, Marks{s.mark1, s.mark2, s.mark3, s.match_case}, host, sink, heads);
    s.score = verified_score(s, sink.starts, lines.size());
  }
  // A score of either infinity marks a proposal the check rejects, so it is dropped, not ranked.
  proposals.erase(std::remove_if(proposals.begin(), proposals.end(),
                                 [](const Suggestion& s) { return std::isinf(s.score); }),
                  proposals.end());
  // Best score first; stable sorting keeps the propose_marks order among equal scores.
  std::stable_sort(proposals.begin(), proposals.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });
  // Six checked, one rejected: five remain, and the lowest-scoring one is cut to keep four.
  if (proposals.size() > kKept) proposals.resize(kKept);
  return proposals;
}

BookSuggestion suggest_for_book(const std::filesystem::path& source, const SuggestOptions& options,
                                FileSystem* fs) {
  // A null fs reads through native_fs().
  FileSystem& real = fs ? *fs : native_fs();
  BookSuggestion result;
  // The source is checked before it is loaded; a failed check returns its own status and message.
  if (SourceCheck c = check_source(source, real); c.status != RunStatus::done) {
    result.status = c.status;
    result.message = std::move(c.message);
    return result;
  }
  LoadResult loaded = loadsource(source, real);
  if (loaded.status != LoadStatus::ok) {
    result.status = loaded.status == LoadStatus::missing ? RunStatus::source_missing
                                                         : RunStatus::source_unreadable;
    result.message = loaded.status == LoadStatus::missing
                         ? std::string(lit::kMsgSourceMissing)
                         : std::string(lit::kMsgSourceUnreadable) + cp936_path(source);
    return result;
  }
  std::vector<unsigned char> heads;
  // The lines are split as the run makes them, with each "?" read as a blank, and heads filled
  // alongside for the checking runs.
  const std::vector<std::string_view> lines = split_lines_replacing(loaded.text, '?', ' ', &heads);
  result.book_lines = lines.size();
  result.proposals = suggest_marks(lines, heads, options);
  return result;
}

}  // namespace filefg
