// The heading plan of a book on disk, read in blocks by the stream of source/ and handed line
// by line to a HeadingPlanBuilder. A book of some megabytes is read in two parts at once, on
// two threads: the builder of the second part waits for its first candidate, the lines before
// it go to the first part's builder, and the two are joined into the plan one builder makes.
#include "plan/book_plan.hpp"

#include <exception>
#include <optional>
#include <thread>

#include "source/book.hpp"

namespace filefg {

namespace {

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

// Hands the first `count` lines it is given to a builder that has the lines before them, and
// stops there.
class PrefixReceiver : public LineReceiver {
 public:
  PrefixReceiver(PlanReceiver& to, std::size_t count) : to_(to), left_(count) {}
  bool line(std::string_view text, unsigned char head, bool crlf) override {
    if (left_ == 0) return false;
    to_.line(text, head, crlf);
    return --left_ > 0;
  }
  bool needs_preamble() const override { return false; }
  std::size_t left() const noexcept { return left_; }

 private:
  PlanReceiver& to_;
  std::size_t left_;
};

// The plan of the two parts [0, at) and [at, end) of the book, each read on a thread of its
// own. False when a part could not be read (book.status then tells).
bool plan_in_parts(OpenedBook& book, std::uint64_t at, PlanReceiver& head, StreamReport& report) {
  PlanReceiver tail;
  tail.builder.start_at_first_candidate();
  StreamReport head_report, tail_report;
  std::error_code head_ec, tail_ec;
  StreamStatus tail_status = StreamStatus::unreadable;
  std::exception_ptr tail_failure;
  std::thread second([&] {
    try {
      tail_status =
          stream_part(*book.file, book.survey, tail, at, book.survey.bytes, tail_ec, &tail_report);
    } catch (...) {
      tail_failure = std::current_exception();
    }
  });
  StreamStatus head_status;
  try {
    head_status = stream_part(*book.file, book.survey, head, 0, at, head_ec, &head_report);
  } catch (...) {
    second.join();
    throw;
  }
  second.join();
  if (tail_failure) std::rethrow_exception(tail_failure);
  if (stream_outcome(book, head_status) != BookStatus::ok) return false;
  if (stream_outcome(book, tail_status) != BookStatus::ok) return false;
  // The second part's lines before its first candidate, read again for the first builder.
  const std::size_t tail_first = head.index;
  StreamReport prefix_report;
  if (const std::size_t skipped = tail.builder.skipped_lines(); skipped > 0) {
    PrefixReceiver prefix(head, skipped);
    std::error_code ec;
    const StreamStatus s =
        stream_part(*book.file, book.survey, prefix, at, book.survey.bytes, ec, &prefix_report);
    if (stream_outcome(book, s) != BookStatus::ok) return false;
    if (prefix.left() > 0) return stream_outcome(book, StreamStatus::changed) == BookStatus::ok;
  }
  head.builder.append(std::move(tail.builder), tail_first);
  head.index = tail_first + tail.index;
  report.bad_bytes = head_report.bad_bytes + tail_report.bad_bytes;
  report.zero_bytes = head_report.zero_bytes + tail_report.zero_bytes;
  report.line_count = head.index;
  report.first_bad_line = head_report.first_bad_line   ? head_report.first_bad_line
                          : tail_report.first_bad_line ? tail_first + tail_report.first_bad_line
                                                       : 0;
  return true;
}

}  // namespace

BookPlan plan_for_book(const std::filesystem::path& source, FileSystem& fs, SourceEncoding encoding,
                       std::uint64_t parts_from) {
  BookPlan result;
  OpenedBook book = loadsource(source, fs, encoding);
  std::optional<PlanReceiver> receiver;
  StreamReport report;
  bool read = false;
  if (const std::uint64_t at = second_part_start(book, parts_from); at > 0) {
    receiver.emplace();
    read = plan_in_parts(book, at, *receiver, report);
  } else {
    const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
      receiver.emplace();
      return &*receiver;
    };
    read = read_book(book, fresh, &report) == BookStatus::ok;
  }
  if (!read) {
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
