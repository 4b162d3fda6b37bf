// The heading state machine over the body lines, and the preamble before it.
#include "split/splitter.hpp"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "encoding/paths.hpp"
#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "heading/numbering.hpp"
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

// Where a line is read as a heading or a title, every "?" is a blank (and so is a zero
// byte, which a name never holds); the pieces keep the line as it is.
inline bool blank_in_title(char c) noexcept {
  return c == '?' || c == '\0';
}

// A title of the run: the heading line, "?" and zero bytes made blanks, until it is
// cleaned for a name; from then on its cleaned text. The line it came from does not
// outlive its block, so the title keeps a copy, of only the bytes that can reach the name
// (title_reach: a line of many megabytes may stand behind a short heading, or be one). As
// long as it is not cleaned, empty tells whether the line itself was empty.
class Title {
 public:
  Title& operator=(std::string_view raw) {
    text_.assign(raw.substr(0, title_reach(raw)));
    for (char& c : text_)
      if (blank_in_title(c)) c = ' ';
    raw_empty_ = raw.empty();
    cleaned_ = false;
    return *this;
  }
  std::string_view view() const { return text_; }
  bool empty() const { return cleaned_ ? text_.empty() : raw_empty_; }
  void clear() { *this = std::string_view(); }
  void set_cleaned(std::string s) {
    text_ = std::move(s);
    cleaned_ = true;
  }
  // The cleaning stores the cleaned form back in place of the raw line.
  void clean() { set_cleaned(filetoright(view())); }

 private:
  std::string text_;
  bool raw_empty_ = true;
  bool cleaned_ = false;
};

// Lines held while their piece's name is not final: one buffer of bytes and their ends.
class HeldLines {
 public:
  // The line is held as a view of the caller's text until own() is asked for: a line that
  // stays in the block it came in (the last one of a book, however long) is never copied.
  void add(std::string_view line) { held_.push_back(Held{line.data(), line.size(), false}); }
  bool empty() const { return held_.empty(); }
  // The caller's text is about to go: the lines still viewed are copied.
  void own() {
    if (owned_ == held_.size()) return;
    std::size_t more = 0;
    for (std::size_t k = owned_; k < held_.size(); ++k) more += held_[k].size;
    bytes_.reserve(bytes_.size() + more);
    for (; owned_ < held_.size(); ++owned_) {
      Held& h = held_[owned_];
      const std::size_t at = bytes_.size();
      bytes_.append(h.data, h.size);
      h.data = nullptr;
      h.offset = at;
      h.owned = true;
    }
  }
  // Hands every held line to f, in order, and forgets them.
  template <class F>
  bool drain(F&& f) {
    bool ok = true;
    for (const Held& h : held_) {
      if (!ok) break;
      ok = f(h.owned ? std::string_view(bytes_.data() + h.offset, h.size)
                     : std::string_view(h.data, h.size));
    }
    clear();
    return ok;
  }
  void clear() {
    held_.clear();
    owned_ = 0;
    bytes_.clear();
    // Room is kept for the next piece, but not at the size of a giant one.
    if (bytes_.capacity() > (4u << 20)) std::string().swap(bytes_);
  }

 private:
  struct Held {
    const char* data;  // the caller's text, while not owned
    std::size_t size;
    bool owned;
    std::size_t offset = 0;  // in bytes_, once owned
  };
  std::vector<Held> held_;
  std::size_t owned_ = 0;  // the first held_ entries are copied
  std::string bytes_;
};

}  // namespace

struct MarkedLevels::Patterns {
  Patterns(const Marks& m)
      : mark1(m.mark1, m.match_case), mark2(m.mark2, m.match_case), mark3(m.mark3, m.match_case) {
    mark1.add_first_bytes(heading_starts);
    if (!m.mark2.empty()) mark2.add_first_bytes(heading_starts);
    if (!m.mark3.empty()) mark3.add_first_bytes(heading_starts);
  }
  const Pattern mark1;
  const Pattern mark2;
  const RuleList mark3;
  FirstBytes heading_starts;  // first bytes a heading of any mark may have
};

MarkedLevels::MarkedLevels(const Marks& marks)
    : marks_(marks), p_(std::make_unique<Patterns>(marks)) {}
MarkedLevels::~MarkedLevels() = default;

// Mark 1, then mark 2 once a volume heading was met, then mark 3 once one was met (or on a
// line reading 目录). Most lines are turned away by their first byte before any mark is tried.
int MarkedLevels::level(std::string_view raw, int head) {
  const FirstBytes& starts = p_->heading_starts;
  if (head >= 0 && !starts[static_cast<unsigned char>(head)]) return 0;
  const std::string_view t = trim(questions_as_blanks(raw, scratch_));
  if (t.empty() || !starts[static_cast<unsigned char>(t[0])]) return 0;
  int found = 0;
  if (p_->mark1.matches(t))
    found = 1;
  else if (!marks_.mark2.empty() && level_ >= 1 && p_->mark2.matches(t))
    found = 2;
  else if (!marks_.mark3.empty() && (level_ >= 1 || reads_contents(t)) && p_->mark3.matches(t))
    found = 3;
  if (found) level_ = found;
  return found;
}

class StreamSplitter::Machine {
 public:
  Machine(const Marks& marks, RunHost& host, PieceStream& out, std::size_t line_count,
          std::size_t preamble_end)
      : marks_(marks),
        host_(host),
        out_(out),
        line_count_(line_count),
        preamble_end_(preamble_end),
        marked_(marks) {
    in_preamble_ = preamble_end_ != kNone;
    // Without a preamble the first piece is named after the book's first non-empty line.
    title_from_first_line_ = !in_preamble_;
  }

  void expect_lines(std::size_t count) { line_count_ = count; }

  void start() {
    host_.show_progress();
    host_.progress_text(lit::kProgressStartMark);
    host_.let_events_run();
    if (!in_preamble_) enter_body();
  }

  bool line(std::string_view raw, int head, bool crlf) {
    if (ended_) return false;
    const std::size_t i = index_++;
    const bool going = guarded(
        [&] { return in_preamble_ ? preamble_line(i, raw, crlf) : body_line(i, raw, head, crlf); });
    if (!going) ended_ = true;
    return going;
  }

  // The views of the caller's lines are about to go.
  void own_held() { held_.own(); }

  SplitOutcome finish() {
    if (finished_) return outcome_;
    finished_ = true;
    if (in_preamble_ || ended_) return outcome_;
    // After the last line the collected piece is written whenever it holds a line, so
    // the end of a book never vanishes.
    (void)guarded([&] {
      if (piece_lines_ == 0) return true;
      if (!open_ && !begin_piece()) return false;
      return end_piece();
    });
    return outcome_;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Runs step; an exception ends the split as a failure of the piece at hand.
  template <class Step>
  bool guarded(Step&& step) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      fail(target_, error_text(std::make_error_code(std::errc::not_enough_memory)));
      outcome_.out_of_memory = true;
    } catch (const std::length_error&) {
      fail(target_, error_text(std::make_error_code(std::errc::not_enough_memory)));
      outcome_.out_of_memory = true;
    } catch (const std::exception& e) {
      fail(target_, e.what());
    }
    return false;
  }

  void enter_body() {
    host_.progress_text(lit::kProgressBody);
    host_.let_events_run();
    piece_first_ = index_;
  }

  // Lines before the one holding "////" make the preamble, named after its first
  // non-empty line (the mark line itself when all before it are empty).
  // False when the preamble could not be written.
  bool preamble_line(std::size_t i, std::string_view raw, bool crlf) {
    if (piece_title_.empty() && !raw.empty()) piece_title_ = raw;
    if (i == preamble_end_) {
      piece_title_.clean();
      if (!open_ && !begin_preamble(piece_title_.view())) return false;
      if (!end_piece()) return false;
      in_preamble_ = false;
      enter_body();
      return true;
    }
    if (!open_ && !piece_title_.empty()) {
      // The name is final: the first non-empty line.
      Title name;
      name = piece_title_.view();
      name.clean();
      if (!begin_preamble(name.view())) return false;
    }
    if (open_) return add_line(raw, crlf);
    held_.add(raw);
    return true;
  }

  bool begin_preamble(std::string_view name) {
    PieceHead h;
    h.preamble = true;
    h.name = name;
    h.first_line = 0;
    return begin(h);
  }

  // Takes line i; false when a piece could not be written and the split ends.
  bool body_line(std::size_t i, std::string_view raw, int head, bool crlf) {
    host_.line_progress(i, line_count_, raw);
    host_.let_events_run();
    if (host_.cancel_requested()) {
      outcome_.completed = false;
      outcome_.cancelled = true;
      return false;
    }
    if (title_from_first_line_ && !raw.empty()) {
      piece_title_ = raw;
      title_from_first_line_ = false;
    }

    // The seam: which heading the line is, by the marks or by the plan.
    bool heading = false;
    switch (const int found = marks_.plan ? planned_level(i) : marked_.level(raw, head)) {
      case 1:
        if (!close_piece(i)) return false;
        level_ = 1;
        contents_ = false;
        piece_title_ = raw;
        volume_ = raw;
        volume_line_ = i;
        chapter_.clear();
        heading = true;
        break;
      case 2:
        if (!close_piece(i)) return false;
        level_ = 2;
        contents_ = false;
        piece_title_ = raw;
        chapter_ = raw;
        chapter_line_ = i;
        heading = true;
        break;
      case 3:
        if (!close_piece(i)) return false;
        level_ = 3;
        contents_ = false;
        piece_title_ = raw;
        heading = true;
        break;
      case kContentsHeading:
        // A table of contents: a piece of its own at the top, named 目录; the volume and
        // chapter stay what they were.
        if (!close_piece(i)) return false;
        contents_ = true;
        piece_title_ = raw;
        heading = true;
        break;
      default:
        (void)found;
        break;
    }
    if (heading) {
      count_ = 0;
      ++outcome_.headings;
    } else {
      ++count_;
    }
    ++piece_lines_;
    if (open_) return add_line(raw, crlf);
    held_.add(raw);
    // Two body lines behind the last heading: no later heading can rename this piece.
    if (count_ >= 2 && !title_from_first_line_) return begin_piece();
    return true;
  }

  static constexpr int kContentsHeading = 4;

  // The level the plan gives line i, 0 for none. The rows are in book order, and so are the
  // lines: one cursor walks them.
  int planned_level(std::size_t i) {
    const PlanRows& rows = *marks_.plan;
    while (plan_at_ < rows.size() && rows[plan_at_].line < i) ++plan_at_;
    if (plan_at_ >= rows.size() || rows[plan_at_].line != i) return 0;
    const PlanRow& row = rows[plan_at_++];
    if (row.level == kContentsRow) return kContentsHeading;
    return row.level >= 1 && row.level <= 3 ? row.level : 0;
  }

  // A heading at line i closes the piece: written with two or more body lines, otherwise
  // carried into the new piece as its head.
  bool close_piece(std::size_t i) {
    if (count_ < 2) return true;
    if (!open_ && !begin_piece()) return false;
    if (!end_piece()) return false;
    piece_first_ = i;
    piece_lines_ = 0;
    return true;
  }

  // The name is final: the piece is begun and the lines held for it go out.
  bool begin_piece() {
    volume_.clean();
    chapter_.clean();
    piece_title_.clean();
    // With the numbering option, the folders of volumes and chapters take the number their
    // own piece files take, so that each file sorts beside its folder.
    const bool numbered = host_.numbering();
    if (numbered) piece_title_.set_cleaned(bhtonum(piece_title_.view()));
    auto folder = [&](const Title& t) {
      return numbered ? bhtonum(t.view()) : std::string(t.view());
    };

    PieceHead h;
    h.level = level_;
    h.first_line = piece_first_;
    if (contents_) {
      // The table of contents goes at the top of the tree, under its own name.
      h.contents = true;
      h.level = 0;
      h.name = lit::kMulu;
      return begin(h);
    }
    if (level_ >= 2 && !volume_.empty()) {
      h.folders.push_back(folder(volume_));
      h.folder_lines.push_back(volume_line_);
    }
    if (level_ == 3 && !chapter_.empty()) {
      h.folders.push_back(folder(chapter_));
      h.folder_lines.push_back(chapter_line_);
    }
    h.name = piece_title_.view();
    return begin(h);
  }

  // Begins the piece in the stream and hands it the lines held for it.
  bool begin(const PieceHead& h) {
    WriteResult w = out_.begin(h);
    if (!w.ok) {
      held_.clear();
      fail(std::move(w.target), std::move(w.error));
      return false;
    }
    open_ = true;
    return held_.drain([&](std::string_view l) { return add_line(l, false); });
  }

  bool add_line(std::string_view line, bool crlf) {
    if (out_.add(line, crlf)) return true;
    open_ = false;
    WriteResult w = out_.end();
    fail(std::move(w.target), std::move(w.error));
    return false;
  }

  bool end_piece() {
    open_ = false;
    WriteResult w = out_.end();
    target_ = w.target;
    if (!w.ok) {
      fail(std::move(w.target), std::move(w.error));
      return false;
    }
    ++outcome_.pieces_written;
    return true;
  }

  void fail(std::string target, std::string reason) {
    outcome_.completed = false;
    outcome_.failed_target = std::move(target);
    outcome_.failed_reason = std::move(reason);
  }

  const Marks& marks_;
  RunHost& host_;
  PieceStream& out_;
  std::size_t line_count_;  // for the progress: exact, or as estimated
  const std::size_t preamble_end_;
  MarkedLevels marked_;  // the headings of a run by marks

  Title piece_title_;
  Title volume_;
  Title chapter_;
  HeldLines held_;      // lines of the piece whose name is not final yet
  std::string target_;  // the path of the last piece written
  int level_ = 0;
  bool contents_ = false;        // the current piece is a plan's table of contents
  std::size_t volume_line_ = 0;  // the lines of the headings that named volume_ and chapter_
  std::size_t chapter_line_ = 0;
  std::size_t plan_at_ = 0;  // the next row of the plan
  std::size_t count_ = 0;    // body lines since the heading of the current piece
  std::size_t index_ = 0;    // of the next line
  std::size_t piece_first_ = 0;
  std::size_t piece_lines_ = 0;  // lines of the current piece so far
  bool in_preamble_ = false;
  bool title_from_first_line_ = false;
  bool open_ = false;   // the current piece is begun in the stream
  bool ended_ = false;  // a write failed
  bool finished_ = false;
  SplitOutcome outcome_;
};

StreamSplitter::StreamSplitter(const Marks& marks, RunHost& host, PieceStream& out,
                               std::size_t line_count, std::size_t preamble_end)
    : m_(std::make_unique<Machine>(marks, host, out, line_count, preamble_end)) {}
StreamSplitter::~StreamSplitter() = default;
void StreamSplitter::start() {
  m_->start();
}
bool StreamSplitter::line(std::string_view raw, int head, bool crlf) {
  return m_->line(raw, head, crlf);
}
void StreamSplitter::expect_lines(std::size_t count) {
  m_->expect_lines(count);
}
void StreamSplitter::own_held() {
  m_->own_held();
}
SplitOutcome StreamSplitter::finish() {
  return m_->finish();
}

}  // namespace filefg
