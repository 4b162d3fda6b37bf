// The heading state machine over the body lines, and the preamble before it.
#include "split/splitter.hpp"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "heading/numbering.hpp"
#include "platform/fs.hpp"
#include "split/names.hpp"
#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

// True when the trimmed line reads "目录" once every blank and full-width blank is
// removed. Only lines made of those bytes can, so the others are turned away before any
// copy is made.
bool reads_contents(std::string_view t) {
  for (unsigned char c : t)
    if (c != 0x20 && c != 0xA1 && c != 0xC4 && c != 0xBF && c != 0xC2 && c != 0xBC) return false;
  const std::string u = repl_substr(lit::kFullWidthSpace, "", repl_substr(" ", "", t));
  return u == lit::kMulu;
}

// A title of the run: the raw heading line, a view into the book, until it is cleaned for
// a name; from then on its cleaned text, kept here. A heading line is never copied, however
// long it is.
class Title {
 public:
  Title& operator=(std::string_view raw) {
    raw_ = raw;
    cleaned_.clear();
    is_cleaned_ = false;
    return *this;
  }
  std::string_view view() const { return is_cleaned_ ? std::string_view(cleaned_) : raw_; }
  bool empty() const { return view().empty(); }
  void clear() { *this = std::string_view(); }
  void set_cleaned(std::string s) {
    cleaned_ = std::move(s);
    is_cleaned_ = true;
  }
  // The cleaning stores the cleaned form back in place of the raw line.
  void clean() { set_cleaned(filetoright(view())); }

 private:
  std::string_view raw_;
  std::string cleaned_;
  bool is_cleaned_ = false;
};

class BookSplitter {
 public:
  BookSplitter(std::span<const std::string_view> lines, const Marks& marks, RunHost& host,
               PieceSink& sink, std::span<const unsigned char> heads)
      : lines_(lines),
        heads_(heads.size() == lines.size() ? heads : std::span<const unsigned char>()),
        marks_(marks),
        host_(host),
        sink_(sink),
        mark1_(marks.mark1),
        mark2_(marks.mark2),
        mark3_(marks.mark3) {
    mark1_.add_first_bytes(heading_starts_);
    if (!marks.mark2.empty()) mark2_.add_first_bytes(heading_starts_);
    if (!marks.mark3.empty()) mark3_.add_first_bytes(heading_starts_);
  }

  SplitOutcome run() {
    host_.show_progress();
    host_.progress_text(lit::kProgressStartMark);
    host_.let_events_run();
    try {
      if (!preamble()) return outcome_;
      host_.progress_text(lit::kProgressBody);
      host_.let_events_run();
      piece_first_ = body_start_;
      for (std::size_t i = body_start_; i < lines_.size(); ++i) {
        if (!body_line(i)) return outcome_;
      }
      // After the last line the collected piece is written whenever it holds a line, so
      // the end of a book never vanishes.
      if (piece_first_ < lines_.size()) write_piece(lines_.size());
    } catch (const std::bad_alloc&) {
      failed(target_, error_text(std::make_error_code(std::errc::not_enough_memory)));
      outcome_.out_of_memory = true;
    } catch (const std::length_error&) {
      failed(target_, error_text(std::make_error_code(std::errc::not_enough_memory)));
      outcome_.out_of_memory = true;
    } catch (const std::exception& e) {
      failed(target_, e.what());
    }
    return outcome_;
  }

 private:
  void failed(std::string target, std::string reason) {
    outcome_.completed = false;
    outcome_.failed_target = std::move(target);
    outcome_.failed_reason = std::move(reason);
  }

  // False when the preamble could not be written.
  bool preamble() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const std::string_view line = lines_[i];
      if (piece_title_.empty() && !line.empty()) piece_title_ = line;
      if (find_plain(line, "////")) {
        piece_title_.clean();
        Piece p;
        p.preamble = true;
        p.name = piece_title_.view();
        p.lines = lines_.subspan(0, i);
        p.first_line = 0;
        WriteResult w = sink_.write(p);
        target_ = w.target;
        if (!w.ok) {
          failed(std::move(w.target), std::move(w.error));
          return false;
        }
        ++outcome_.pieces_written;
        body_start_ = i + 1;
        return true;
      }
    }
    body_start_ = 0;
    return true;
  }

  // Takes line i; false when a piece could not be written or the host cancelled, and the
  // split ends.
  bool body_line(std::size_t i) {
    const std::string_view raw = lines_[i];
    host_.line_progress(i, lines_.size(), raw);
    host_.let_events_run();
    if (host_.cancel_requested()) {
      outcome_.completed = false;
      outcome_.cancelled = true;
      return false;
    }

    // Most lines of a book are turned away by their first byte before any mark is tried.
    if (!heads_.empty() && !heading_starts_[heads_[i]]) {
      ++count_;
      return true;
    }
    const std::string_view t = trim(raw);
    if (t.empty() || !heading_starts_[static_cast<unsigned char>(t[0])]) {
      ++count_;
      return true;
    }
    if (mark1_.matches(t)) {
      if (!close_piece(i)) return false;
      level_ = 1;
      piece_title_ = raw;
      volume_ = raw;
      chapter_.clear();
      count_ = 0;
      return true;
    }
    if (!marks_.mark2.empty() && level_ >= 1 && mark2_.matches(t)) {
      if (!close_piece(i)) return false;
      level_ = 2;
      piece_title_ = raw;
      chapter_ = raw;
      count_ = 0;
      return true;
    }
    if (!marks_.mark3.empty() && (level_ >= 1 || reads_contents(t)) && mark3_.matches(t)) {
      if (!close_piece(i)) return false;
      level_ = 3;
      piece_title_ = raw;
      count_ = 0;
      return true;
    }
    ++count_;
    return true;
  }

  // A heading at line i closes the piece: written with two or more body lines, otherwise
  // carried into the new piece as its head.
  bool close_piece(std::size_t i) {
    if (count_ < 2) return true;
    if (!write_piece(i)) return false;
    piece_first_ = i;
    return true;
  }

  // Writes the lines from piece_first_ up to (not including) end.
  bool write_piece(std::size_t end) {
    volume_.clean();
    chapter_.clean();
    piece_title_.clean();
    if (host_.numbering()) piece_title_.set_cleaned(bhtonum(piece_title_.view()));

    Piece p;
    p.level = level_;
    if (level_ >= 2 && !volume_.empty()) p.folders.emplace_back(volume_.view());
    if (level_ == 3 && !chapter_.empty()) p.folders.emplace_back(chapter_.view());
    p.name = piece_title_.view();
    p.lines = lines_.subspan(piece_first_, end - piece_first_);
    p.first_line = piece_first_;
    WriteResult w = sink_.write(p);
    target_ = w.target;
    if (!w.ok) {
      failed(std::move(w.target), std::move(w.error));
      return false;
    }
    ++outcome_.pieces_written;
    return true;
  }

  std::span<const std::string_view> lines_;
  std::span<const unsigned char> heads_;  // first byte of each line trimmed, or empty
  const Marks& marks_;
  RunHost& host_;
  PieceSink& sink_;
  const Pattern mark1_;
  const Pattern mark2_;
  const RuleList mark3_;
  FirstBytes heading_starts_;  // first bytes a heading of any mark may have

  Title piece_title_;
  Title volume_;
  Title chapter_;
  std::string target_;  // the last path composed for writing
  int level_ = 0;
  std::size_t count_ = 0;  // body lines since the heading of the current piece
  std::size_t body_start_ = 0;
  std::size_t piece_first_ = 0;  // the current piece holds lines piece_first_ .. current
  SplitOutcome outcome_;
};

}  // namespace

SplitOutcome split_book(std::span<const std::string_view> lines, const Marks& marks, RunHost& host,
                        PieceSink& sink, std::span<const unsigned char> heads) {
  return BookSplitter(lines, marks, host, sink, heads).run();
}

}  // namespace filefg
