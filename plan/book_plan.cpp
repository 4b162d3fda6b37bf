// The heading plan of a book on disk, read in blocks by the stream of source/ and handed line
// by line to a HeadingPlanBuilder. A book of some megabytes is read in parts at once, one
// thread each: the builder of every part but the first waits for its part's first candidate,
// the lines before it go to the first part's builder, and the builders are joined in order
// into the plan one builder makes.
#include "plan/book_plan.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// The plan of the book read in parts, the first [0, starts[0]), each on a thread of its own
// but the first, which is read on this one; report: the malformed and zero bytes of them
// all. False when a part could not be read (book.status then tells).
bool plan_in_parts(OpenedBook& book, const std::vector<std::uint64_t>& starts, PlanReceiver& head,
                   StreamReport& report) {
  struct Part {
    std::uint64_t begin = 0, end = 0;
    PlanReceiver receiver;
    StreamReport report;
    std::error_code ec;
    StreamStatus status = StreamStatus::unreadable;
    std::exception_ptr failure;
    bool here = false;  // no thread could be started for it: read on this one
  };
  std::vector<Part> parts(starts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].begin = starts[k];
    parts[k].end = k + 1 < starts.size() ? starts[k + 1] : book.survey.bytes;
    parts[k].receiver.builder.start_at_first_candidate();
  }
  std::vector<std::thread> threads;
  const auto join = [&] {
    for (std::thread& t : threads) t.join();
    threads.clear();
  };
  StreamReport head_report;
  StreamStatus head_status = StreamStatus::unreadable;
  const auto read = [&book](Part& p) {
    try {
      p.status = stream_part(*book.file, book.survey, p.receiver, p.begin, p.end, p.ec, &p.report);
    } catch (...) {
      p.failure = std::current_exception();
    }
  };
  try {
    for (Part& p : parts) {
      try {
        threads.emplace_back(read, std::ref(p));
      } catch (const std::system_error&) {
        p.here = true;  // the system has no thread to spare: the part is read in turn
      }
    }
    std::error_code ec;
    head_status = stream_part(*book.file, book.survey, head, 0, starts[0], ec, &head_report);
    for (Part& p : parts)
      if (p.here) read(p);
  } catch (...) {
    join();
    throw;
  }
  join();
  for (const Part& p : parts)
    if (p.failure) std::rethrow_exception(p.failure);
  if (stream_outcome(book, head_status) != BookStatus::ok) return false;
  for (const Part& p : parts)
    if (stream_outcome(book, p.status) != BookStatus::ok) return false;
  report = head_report;
  for (Part& p : parts) {
    // The part's lines before its first candidate, read again for the first builder, which
    // then takes on what the part's builder gathered.
    const std::size_t first = head.index;
    if (const std::size_t skipped = p.receiver.builder.skipped_lines(); skipped > 0) {
      PrefixReceiver prefix(head, skipped);
      std::error_code ec;
      const StreamStatus s = stream_part(*book.file, book.survey, prefix, p.begin, p.end, ec);
      if (stream_outcome(book, s) != BookStatus::ok) return false;
      if (prefix.left() > 0) {  // the part has fewer lines than when it was read
        stream_outcome(book, StreamStatus::changed);
        return false;
      }
    }
    head.builder.append(std::move(p.receiver.builder), first);
    head.index = first + p.receiver.index;
    report.bad_bytes += p.report.bad_bytes;
    report.zero_bytes += p.report.zero_bytes;
  }
  // The lines read again were those the parts read: the book is still the one surveyed.
  std::error_code ec;
  const FileStamp now = book.file->stamp(ec);
  if (ec || !(now == book.survey.stamp)) {
    stream_outcome(book, ec ? StreamStatus::unreadable : StreamStatus::changed);
    return false;
  }
  return true;
}

}  // namespace

BookPlan plan_for_book(const std::filesystem::path& source, FileSystem& fs, SourceEncoding encoding,
                       PlanReading reading) {
  BookPlan result;
  OpenedBook book = loadsource(source, fs, encoding);
  std::optional<PlanReceiver> receiver;
  StreamReport report;
  bool read = false;
  std::size_t parts = reading.parts;
  if (parts == 0) {
    // One part for each core, up to four: the parts share the memory's bandwidth, and each
    // but the first waits at the end for the first builder to take on its first lines.
    parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    // Parts of 4 MiB at least, or a thread costs more than it saves.
    parts = std::min<std::size_t>(parts, std::max<std::uint64_t>(book.survey.bytes >> 22, 1));
  }
  if (const std::vector<std::uint64_t> starts = part_starts(book, parts, reading.parts_from);
      !starts.empty()) {
    receiver.emplace();
    read = plan_in_parts(book, starts, *receiver, report);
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
