// A split run into one EPUB book: the hidden file held beside the .epub, the book's lines
// through the run's decisions into the EPUB stream, and the file put in place when whole.
#include "split/run_epub.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "encoding/paths.hpp"
#include "split/epub_stream.hpp"
#include "split/splitter.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

std::string cannot_write(const std::string& target, const std::error_code& ec) {
  return std::string(lit::kMsgCannotWrite) + target + "\n" + error_text(ec);
}

// The book's file name without a final ".txt" (any case), code page 936: the title of a
// book whose preamble names nothing.
std::string book_name(const std::filesystem::path& source) {
  std::string name = cp936_path(source.filename());
  if (name.size() > 4 && name[name.size() - 4] == '.') {
    std::string ext = name.substr(name.size() - 3);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == "txt") name.resize(name.size() - 4);
  }
  return name;
}

// Takes no line: the stream of a book whose hidden file could not be emptied again.
struct Refused final : LineReceiver {
  bool line(std::string_view, unsigned char, bool) override { return false; }
};

}  // namespace

void run_epub(const RunInputs& in, RunHost& host, FileSystem& fs, OpenedBook& book,
              RunResult& result) {
  const auto fail = [&](RunStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    host.message(result.message);
  };
  const std::filesystem::path target = epub_path_for(in.source);
  result.output_file = target;
  const std::string shown = cp936_path(target);
  // A folder of that name would refuse the finished book: refused before the book is read.
  if (fs.entry_kind(target) == FileKind::folder)
    return fail(RunStatus::write_failed,
                cannot_write(shown, std::make_error_code(std::errc::is_a_directory)));

  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::filesystem::path prefix = hidden_prefix_for(target).filename();
  // What killed runs of this book left; a live run's file is left alone.
  for (const Leftover& l : fs.claim_leftovers(dir, prefix)) (void)fs.remove_tree(l.path);

  std::error_code made;
  std::unique_ptr<FileHold> hold = fs.hold_new_file(dir, prefix, made);
  if (!hold) return fail(RunStatus::write_failed, cannot_write(shown, made));

  const Marks marks{in.mark1, in.mark2, in.mark3, in.match_case, in.plan};
  const std::string name = book_name(in.source);
  std::optional<EpubStream> stream;
  std::optional<StreamSplitter> splitter;
  std::optional<SplitterFeed> feed;
  Refused refused;
  std::error_code restart_failed;
  // Asked again after the whole book was surveyed, when its head misled the survey: the
  // file begins again.
  const auto fresh = [&](const BookSurvey& survey) -> LineReceiver* {
    if (stream) {
      feed.reset();
      splitter.reset();
      stream.reset();
      restart_failed = hold->truncate();
    }
    result.source_encoding = survey.encoding;
    stream.emplace(*hold, shown, name, in.epub);
    splitter.emplace(marks, host, *stream, survey.line_count, survey.preamble_end);
    if (restart_failed) return &refused;
    splitter->start();
    feed.emplace(*splitter);
    return &*feed;
  };
  StreamReport report;
  const BookStatus read = read_book(book, fresh, &report);
  result.bad_bytes = report.bad_bytes;
  result.first_bad_line = report.first_bad_line;
  result.zero_bytes = report.zero_bytes;
  if (restart_failed) return fail(RunStatus::write_failed, cannot_write(shown, restart_failed));
  if (read != BookStatus::ok) return fail(run_status(read), book.message);
  const SplitOutcome outcome = splitter->finish();
  result.headings = outcome.headings;
  if (outcome.cancelled) {
    result.status = RunStatus::cancelled;
    return;
  }
  // The contents and the package: the book's last bytes, or the first write that failed.
  const WriteResult written = stream->finish();
  result.pieces_written = stream->pieces_done();
  if (!written.ok)
    return fail(written.code == std::errc::not_enough_memory ? RunStatus::out_of_memory
                                                             : RunStatus::write_failed,
                std::string(lit::kMsgCannotWrite) + written.target + "\n" + written.error);
  if (!outcome.completed)
    return fail(outcome.out_of_memory ? RunStatus::out_of_memory : RunStatus::write_failed,
                std::string(lit::kMsgCannotWrite) +
                    (outcome.failed_target.empty() ? shown : outcome.failed_target) + "\n" +
                    outcome.failed_reason);

  if (in.reset_mode == ResetMode::create_after_pause) {
    host.pause(std::chrono::milliseconds(1000));
    host.let_events_run();
  }
  if (host.cancel_requested() || !host.keep_new_output()) {
    result.status = RunStatus::cancelled;
    return;
  }
  if (const std::error_code ec = hold->commit(target))
    return fail(RunStatus::write_failed, cannot_write(shown, ec));
  host.hide_progress();
  host.open_folder(
      std::filesystem::path(dir.native() + std::filesystem::path::preferred_separator));
}

}  // namespace filefg
