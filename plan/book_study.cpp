// One read of a book for its plan and its suggested marks; then each proposal's run is
// held against the run by plan, over the lines that matter to either.
#include "plan/book_study.hpp"

#include <algorithm>
#include <optional>

#include "plan/suggest_book.hpp"
#include "source/book.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {

// Examples of differing pieces kept for the user.
constexpr std::size_t kExamples = 5;

// Hands every line to the plan and offers it to the store of lines a mark may take.
class StudyReceiver : public LineReceiver {
 public:
  explicit StudyReceiver(std::size_t preamble_end) : preamble_end_(preamble_end) {}
  bool line(std::string_view text, unsigned char, bool) override {
    plan.line(index, text);
    store.offer(index, questions_as_blanks(text, scratch_), index == preamble_end_);
    ++index;
    return true;
  }

  HeadingPlanBuilder plan;
  HeadingLineStore store;
  std::size_t index = 0;

 private:
  std::size_t preamble_end_;
  std::string scratch_;
};

// The lines of `lines` with those of the plan's entries added where missing, in book order:
// the run by plan and the runs by marks are then fed the same lines.
HeadingLines with_plan_lines(const HeadingLines& lines, const HeadingPlan& plan) {
  HeadingLines out;
  out.line_count = lines.line_count;
  out.lines.reserve(lines.lines.size() + plan.entries.size());
  out.index.reserve(lines.index.size() + plan.entries.size());
  std::size_t j = 0;
  for (const PlanEntry& e : plan.entries) {
    while (j < lines.index.size() && lines.index[j] < e.line) {
      out.lines.push_back(lines.lines[j]);
      out.index.push_back(lines.index[j++]);
    }
    if (j < lines.index.size() && lines.index[j] == e.line) continue;
    out.lines.push_back(e.text);
    out.index.push_back(e.line);
  }
  for (; j < lines.index.size(); ++j) {
    out.lines.push_back(lines.lines[j]);
    out.index.push_back(lines.index[j]);
  }
  return out;
}

PlanAgreement compare(const std::vector<detail::PieceStart>& plan,
                      const std::vector<detail::PieceStart>& marks) {
  PlanAgreement a;
  a.pieces = plan.size();
  const auto before = [](const detail::PieceStart& x, const detail::PieceStart& y) {
    return x.line != y.line ? x.line < y.line : x.level < y.level;
  };
  std::vector<std::size_t> differ;
  std::size_t i = 0, k = 0;
  while (i < plan.size() || k < marks.size()) {
    if (k == marks.size() || (i < plan.size() && before(plan[i], marks[k]))) {
      ++a.only_plan;
      differ.push_back(plan[i++].line);
    } else if (i == plan.size() || before(marks[k], plan[i])) {
      ++a.only_marks;
      differ.push_back(marks[k++].line);
    } else {
      ++i;
      ++k;
    }
  }
  differ.erase(std::unique(differ.begin(), differ.end()), differ.end());
  if (differ.size() > kExamples) differ.resize(kExamples);
  a.examples = std::move(differ);
  return a;
}

}  // namespace

std::shared_ptr<const PlanRows> plan_rows(const HeadingPlan& plan) {
  auto rows = std::make_shared<PlanRows>();
  rows->reserve(plan.entries.size());
  for (const PlanEntry& e : plan.entries) rows->push_back({e.line, e.level});
  return rows;
}

BookStudy study_book(const std::filesystem::path& source, FileSystem& fs, SourceEncoding encoding,
                     const SuggestOptions& options) {
  BookStudy study;
  OpenedBook book = loadsource(source, fs, encoding);
  std::optional<StudyReceiver> receiver;
  const auto fresh = [&](const BookSurvey& s) -> LineReceiver* {
    receiver.emplace(s.preamble_end);
    return &*receiver;
  };
  if (read_book(book, fresh) != BookStatus::ok) {
    study.status = run_status(book.status);
    study.message = book.message;
    return study;
  }
  study.encoding = book.survey.encoding;
  study.book_lines = receiver->index;
  study.preamble_end = book.survey.preamble_end;
  study.plan = receiver->plan.finish(receiver->index);
  const HeadingLines lines = receiver->store.lines(receiver->index);
  study.proposals = suggest_marks(lines, study.preamble_end, options);
  if (study.proposals.empty()) return study;

  // The proposal whose run cuts closest to the run by plan goes first.
  const HeadingLines both = with_plan_lines(lines, study.plan);
  Marks by_plan;
  by_plan.plan = plan_rows(study.plan);
  const std::vector<detail::PieceStart> planned =
      detail::piece_heads(both, study.preamble_end, by_plan);
  std::size_t nearest = 0;
  for (std::size_t k = 0; k < study.proposals.size(); ++k) {
    const Suggestion& s = study.proposals[k];
    PlanAgreement a =
        compare(planned, detail::piece_heads(both, study.preamble_end,
                                             Marks{s.mark1, s.mark2, s.mark3, s.match_case}));
    if (k == 0 ||
        a.only_plan + a.only_marks < study.agreement.only_plan + study.agreement.only_marks) {
      nearest = k;
      study.agreement = std::move(a);
    }
  }
  std::rotate(study.proposals.begin(), study.proposals.begin() + static_cast<long>(nearest),
              study.proposals.begin() + static_cast<long>(nearest) + 1);
  return study;
}

}  // namespace filefg
