// Reading a book for its plan: opened and read as the run reads it (source/book.hpp), with a
// receiver that hands each line to the plan.
#include "plan/book_plan.hpp"

#include <optional>

#include "source/book.hpp"

namespace filefg {

namespace {

// Hands every line of one stream to a fresh builder.
class PlanReceiver : public LineReceiver {
 public:
  bool line(std::string_view text, unsigned char, bool) override {
    builder.line(index++, text);
    return true;
  }
  // A "////" changes nothing for the plan: its lines are looked at alike, preamble or body.
  bool needs_preamble() const override { return false; }

  HeadingPlanBuilder builder;
  std::size_t index = 0;
};

}  // namespace

BookPlan plan_for_book(const std::filesystem::path& source, FileSystem& fs,
                       SourceEncoding encoding) {
  BookPlan result;
  OpenedBook book = loadsource(source, fs, encoding);
  std::optional<PlanReceiver> receiver;
  StreamReport report;
  const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
    receiver.emplace();
    return &*receiver;
  };
  if (read_book(book, fresh, &report) != BookStatus::ok) {
    result.status = run_status(book.status);
    result.message = book.message;
    return result;
  }
  result.encoding = book.survey.encoding;
  result.bad_bytes = report.bad_bytes;
  result.zero_bytes = report.zero_bytes;
  result.plan = receiver->builder.finish(receiver->index);
  return result;
}

}  // namespace filefg
