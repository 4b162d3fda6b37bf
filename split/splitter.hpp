// The run's decisions over the book's lines: preamble, heading state machine, names of
// pieces and folders. Pieces go to a PieceStream; nothing here touches the disk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "source/book_stream.hpp"
#include "split/host.hpp"
#include "split/pieces.hpp"
#include "split/plan_rows.hpp"

namespace filefg {

// How the run knows its headings: by the three marks, or, when `plan` is set, by a heading
// plan's rows (split/plan_rows.hpp), line by line, the marks then unused. Everything else of
// the run (names, folders, numbering, the carry rule) is the same either way.
struct Marks {
  std::string mark1, mark2, mark3;  // code page 936
  bool match_case = false;          // ASCII letters match only in their own case
  std::shared_ptr<const PlanRows> plan{};
};

// The level the marks give each body line, the lines taken one after another in book order:
// 1 for mark 1; 2 for mark 2 once a line of mark 1 was met; 3 for mark 3 once a line of mark
// 1 or 2 was met, or on a line reading 目录; 0 for none. This is how a run by marks finds its
// headings; a preview that lists them asks the same.
class MarkedLevels {
 public:
  // The marks must outlive this.
  explicit MarkedLevels(const Marks& marks);
  MarkedLevels(Marks&&) = delete;
  ~MarkedLevels();
  // head: the line's first byte trimmed (0 for blanks) or -1 when not known.
  int level(std::string_view raw, int head);

 private:
  struct Patterns;
  const Marks& marks_;
  std::unique_ptr<Patterns> p_;
  int level_ = 0;
  std::string scratch_;
};

struct SplitOutcome {
  bool completed = true;  // false when a piece could not be written or the host cancelled
  bool cancelled = false;
  bool out_of_memory = false;
  std::size_t pieces_written = 0;
  std::size_t headings = 0;   // heading lines taken, carried ones included
  std::string failed_target;  // the target path of the piece that failed, as it then stood
  std::string failed_reason;  // the system's reason, code page 936
};

// The run's decisions over lines that come one at a time: the preamble, the heading state
// machine, the names. A piece is begun in the stream as soon as its name is final (two
// body lines behind its last heading, or the end of the book), and its lines go on as
// they come; only the lines before that are held.
class StreamSplitter {
 public:
  // line_count: the book's lines, for the progress; preamble_end: the index of the first
  // line holding "////", or BookSurvey::npos (-1) when there is none.
  StreamSplitter(const Marks& marks, RunHost& host, PieceStream& out, std::size_t line_count,
                 std::size_t preamble_end);
  // The splitter keeps a reference to the marks: they must outlive it.
  StreamSplitter(Marks&&, RunHost&, PieceStream&, std::size_t, std::size_t) = delete;
  ~StreamSplitter();

  // Shows the progress panel. Called once before the first line.
  void start();
  // The next line of the book; head is its first byte trimmed (0 for blanks) or -1 when
  // not known; crlf as for PieceStream::add. False when a piece (the preamble too) could
  // not be written or the host cancelled, and the split ends. Nothing is thrown.
  bool line(std::string_view raw, int head, bool crlf);
  // The book's lines as now estimated, for the progress (see LineReceiver::expect_lines).
  void expect_lines(std::size_t count);
  // Lines not yet written are held as views of the caller's text until this is called:
  // the caller calls it before that text goes (see LineReceiver::block_ends).
  void own_held();
  // After the last line: the last piece, and the outcome. Later calls give the outcome.
  SplitOutcome finish();

 private:
  class Machine;
  std::unique_ptr<Machine> m_;
};

// Hands the lines of a book's second pass (stream_book) to a splitter, as they are read.
class SplitterFeed final : public LineReceiver {
 public:
  explicit SplitterFeed(StreamSplitter& splitter) : splitter_(splitter) {}
  bool line(std::string_view text, unsigned char head, bool crlf) override {
    return splitter_.line(text, head, crlf);
  }
  void expect_lines(std::size_t count) override { splitter_.expect_lines(count); }
  // At the end of the book the last piece is finished while its lines are still in the
  // block they came in; otherwise the splitter copies the lines it holds.
  void block_ends(bool last) override {
    if (last)
      (void)splitter_.finish();
    else
      splitter_.own_held();
  }

 private:
  StreamSplitter& splitter_;
};

}  // namespace filefg
