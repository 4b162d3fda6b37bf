// Reading a book for its plan: the same checks and the same two-pass reading as the
// suggestion (split/suggest_book.cpp), with a receiver that hands each line to the plan.
#include "plan/book_plan.hpp"

#include <memory>
#include <optional>

#include "source/book_stream.hpp"
#include "text/literals.hpp"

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
  if (SourceCheck c = check_source(source, fs); c.status != RunStatus::done) {
    result.status = c.status;
    result.message = std::move(c.message);
    return result;
  }
  auto unreadable = [&] {
    result.status = RunStatus::source_unreadable;
    result.message = std::string(lit::kMsgSourceUnreadable) + cp936_path(source);
    return result;
  };
  std::error_code ec;
  const std::unique_ptr<InFile> in = fs.open_read(source, ec);
  if (!in) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::is_a_directory) {
      result.status = RunStatus::source_missing;
      result.message = std::string(lit::kMsgSourceMissing);
      return result;
    }
    return unreadable();
  }
  std::optional<PlanReceiver> receiver;
  BookSurvey survey;
  StreamReport report;
  const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
    receiver.emplace();
    return &*receiver;
  };
  switch (read_book(*in, encoding, survey, fresh, ec, &report)) {
    case StreamStatus::ok:
      break;
    case StreamStatus::unreadable:
      return unreadable();
    case StreamStatus::changed:
    case StreamStatus::restart:
      result.status = RunStatus::source_changed;
      result.message = std::string(lit::kMsgSourceChanged);
      return result;
  }
  result.encoding = survey.encoding;
  result.bad_bytes = report.bad_bytes;
  result.zero_bytes = report.zero_bytes;
  result.plan = receiver->builder.finish(receiver->index);
  return result;
}

}  // namespace filefg
