// The edited plan's shapes: names by the run's decisions over the heading lines, counts by
// the book's index, the tree by the levels.
#include "app/logic/plan_edit.hpp"

#include <algorithm>
#include <optional>

#include "encoding/paths.hpp"
#include "source/book.hpp"
#include "split/disk_sink.hpp"
#include "split/preview.hpp"
#include "split/splitter.hpp"
#include "text/literals.hpp"

namespace filefg::window {

namespace {

// A host for the naming run: it drops every message and answers numbering with the value it was
// built with.
class QuietHost : public RunHost {
 public:
  explicit QuietHost(bool numbering) : numbering_(numbering) {}
  void message(std::string_view) override {}
  bool numbering() override { return numbering_; }

 private:
  bool numbering_;
};

// Each piece the writer names: the book line it begins at and its path below the root.
struct NamedPiece {
  std::size_t first_line;
  std::string path;
};

// Passes every piece on to the DiskSink and, as each piece ends, records the book line it began at
// and its target path with the root prefix cut off and each kSeparator turned to '/'.
class NamingStream : public PieceStream {
 public:
  NamingStream(DiskSink& disk, std::string root, const std::vector<std::size_t>& fed,
               std::vector<NamedPiece>& out)
      : disk_(disk), root_(std::move(root)), fed_(fed), out_(out) {}
  WriteResult begin(const PieceHead& head) override {
    // head.first_line counts fed lines; fed_ maps it back to the book line, and an index out of
    // range gives 0.
    first_ = head.first_line < fed_.size() ? fed_[head.first_line] : 0;
    return disk_.begin(head);
  }
  bool add(std::string_view line, bool crlf) override { return disk_.add(line, crlf); }
  WriteResult end() override {
    WriteResult w = disk_.end();
    std::string rel = w.target;
    if (rel.starts_with(root_)) rel.erase(0, root_.size());
    for (char& c : rel)
      if (c == kSeparator) c = '/';
    out_.push_back({first_, std::move(rel)});
    return w;
  }

 private:
  DiskSink& disk_;
  std::string root_;
  const std::vector<std::size_t>& fed_;
  std::vector<NamedPiece>& out_;
  std::size_t first_ = 0;
};

}  // namespace

PlanEditor::PlanEditor(PreviewBook book, std::vector<EditRow> rows, bool numbering)
    : book_(std::move(book)), rows_(std::move(rows)), numbering_(numbering) {
  // Stable sort, then unique: of several rows on one line, the one that came first in the given
  // order is kept, and rows_ stays sorted by line, which row_at_line and add_heading rely on.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const EditRow& a, const EditRow& b) { return a.line < b.line; });
  // One row per line.
  rows_.erase(std::unique(rows_.begin(), rows_.end(),
                          [](const EditRow& a, const EditRow& b) { return a.line == b.line; }),
              rows_.end());
  update();
}

const std::vector<std::size_t>& PlanEditor::children(int parent) const {
  // Slot 0 holds the top level, so parent -1 maps to it and row i's children are in slot i + 1.
  return children_[static_cast<std::size_t>(parent + 1)];
}

std::size_t PlanEditor::row_at_line(std::size_t line) const {
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), line,
                                   [](const EditRow& r, std::size_t l) { return r.line < l; });
  return at != rows_.end() && at->line == line ? static_cast<std::size_t>(at - rows_.begin())
                                               : kNoLine;
}

void PlanEditor::set_kept(std::size_t i, bool kept) {
  rows_[i].kept = kept;
  update();
}

void PlanEditor::set_level(std::size_t i, int level) {
  rows_[i].level = std::clamp(level, 1, 3);
  rows_[i].kept = true;
  update();
}

void PlanEditor::set_contents(std::size_t i) {
  rows_[i].level = kContentsLevel;
  rows_[i].kept = true;
  update();
}

// A line that already has a row keeps that row's text and only takes the new level; otherwise a
// row marked added is inserted in line order, which shifts the index of every later row by one.
std::size_t PlanEditor::add_heading(std::size_t line, std::string text, int level) {
  std::size_t i = row_at_line(line);
  if (i == kNoLine) {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), line,
                                     [](const EditRow& r, std::size_t l) { return r.line < l; });
    EditRow r;
    r.line = line;
    r.text = std::move(text);
    r.added = true;
    i = static_cast<std::size_t>(at - rows_.begin());
    rows_.insert(at, std::move(r));
  }
  rows_[i].level = level == kContentsLevel ? kContentsLevel : std::clamp(level, 1, 3);
  rows_[i].kept = true;
  update();
  return i;
}

void PlanEditor::set_numbering(bool numbering) {
  numbering_ = numbering;
  update();
}

std::shared_ptr<const PlanRows> PlanEditor::run_rows() const {
  auto rows = std::make_shared<PlanRows>();
  // Only kept rows after the preamble go to the run; the preamble's last line itself is left out
  // too.
  for (const EditRow& r : rows_)
    if (r.kept && (book_.preamble_end == kNoLine || r.line > book_.preamble_end))
      rows->push_back(PlanRow{r.line, r.level});
  return rows;
}

// Unlike run_rows, kept rows inside the preamble are listed as well, each with a count of 0.
std::vector<PlanFileRow> PlanEditor::file_rows() const {
  std::vector<PlanFileRow> out;
  for (const EditRow& r : rows_)
    if (r.kept) out.push_back(PlanFileRow{r.line, r.level, r.text, 0});
  return out;
}

void PlanEditor::update() {
  // Everything is rebuilt from rows_ on each edit, ending with a naming run of the splitter.
  shapes_.assign(rows_.size(), RowShape{});
  children_.assign(rows_.size() + 1, {});
  // The tree, by the levels of all rows (a row left out keeps its place, unchecked).
  int volume = -1, chapter = -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    int parent = -1;
    switch (rows_[i].level) {
      case 1:
        volume = static_cast<int>(i);
        chapter = -1;
        break;
      case 2:
        parent = volume;
        chapter = static_cast<int>(i);
        break;
      case 3:
        parent = chapter >= 0 ? chapter : volume;
        break;
      // Any other level, the contents level among them, leaves volume and chapter as they were.
      default:  // a table of contents stands at the top
        break;
    }
    shapes_[i].parent = parent;
    children_[static_cast<std::size_t>(parent + 1)].push_back(i);
  }
  // Lines and characters: from each kept heading to the next one.
  std::size_t next = book_.book_lines;
  for (std::size_t k = rows_.size(); k-- > 0;) {
    RowShape& s = shapes_[k];
    s.in_preamble = book_.preamble_end != kNoLine && rows_[k].line <= book_.preamble_end;
    // Rows left out or in the preamble keep RowShape's defaults and do not move next, so their
    // lines fall to the kept heading before them.
    if (!rows_[k].kept || s.in_preamble) continue;
    const std::size_t end = std::max(next, rows_[k].line);
    s.lines = end - rows_[k].line;
    s.chars = book_.index ? book_.index->chars(rows_[k].line, end) : 0;
    // carried: fewer than three lines up to the next kept heading, never for the last one.
    s.carried = next != book_.book_lines && next - rows_[k].line < 3;
    next = rows_[k].line;
  }
  name_pieces();
}

// Names come from a run of the real splitter over a short list of lines instead of the whole book:
// fed holds the book line of each line fed and texts its text, empty for the lines between.
void PlanEditor::name_pieces() {
  // The lines the decisions see: the lines whose text matters (the first line holding a
  // byte, the preamble's mark line, the kept headings) and, between them, up to two blank
  // lines standing for the text.
  struct Significant {
    std::size_t line;
    std::string_view text;
  };
  std::vector<Significant> sig;
  const std::size_t pre = book_.preamble_end;
  if (book_.first_text_line != kNoLine) sig.push_back({book_.first_text_line, book_.first_text});
  if (pre != kNoLine && pre != book_.first_text_line) sig.push_back({pre, book_.preamble_end_text});
  std::sort(sig.begin(), sig.end(),
            [](const Significant& a, const Significant& b) { return a.line < b.line; });
  auto plan = std::make_shared<PlanRows>();
  std::vector<std::size_t> fed;  // the book line of each line fed
  std::vector<std::string_view> texts;
  std::size_t next = 0;
  auto stand_in = [&](std::size_t upto) {
    for (std::size_t k = next; k < upto && k < next + 2; ++k) {
      fed.push_back(k);
      texts.emplace_back();
    }
  };
  std::size_t s = 0;
  for (const EditRow& r : rows_) {
    if (!r.kept || (pre != kNoLine && r.line <= pre)) continue;
    for (; s < sig.size() && sig[s].line < r.line; ++s) {
      stand_in(sig[s].line);
      fed.push_back(sig[s].line);
      texts.push_back(sig[s].text);
      next = sig[s].line + 1;
    }
    if (s < sig.size() && sig[s].line == r.line) ++s;  // the heading is that line
    stand_in(r.line);
    // A plan row names its fed position, not its book line, since the splitter only sees the fed
    // lines.
    plan->push_back(PlanRow{fed.size(), r.level});
    fed.push_back(r.line);
    texts.push_back(r.text);
    next = r.line + 1;
  }
  for (; s < sig.size(); ++s) {
    stand_in(sig[s].line);
    fed.push_back(sig[s].line);
    texts.push_back(sig[s].text);
    next = sig[s].line + 1;
  }
  // Up to two empty lines follow for the text after the last fed line.
  stand_in(book_.book_lines);

  // When pre is set its line is always in sig, and so in fed, because headings at or before it are
  // skipped; its fed position is found here.
  std::size_t fed_pre = kNoLine;
  if (pre != kNoLine)
    for (std::size_t k = 0; k < fed.size(); ++k)
      if (fed[k] == pre) fed_pre = k;

  FileSystem& real = book_.fs ? *book_.fs : native_fs();
  DryFileSystem dry(real, book_.output_folder);
  DiskSink disk(dry, book_.output_folder);
  std::vector<NamedPiece> pieces;
  // The output folder as cp936_path gives it is the prefix NamingStream cuts off each target.
  NamingStream out(disk, cp936_path(book_.output_folder), fed, pieces);
  QuietHost host(numbering_);
  const Marks marks{{}, {}, {}, false, plan};
  StreamSplitter splitter(marks, host, out, fed.size(), fed_pre);
  splitter.start();
  for (std::size_t k = 0; k < fed.size(); ++k)
    if (!splitter.line(texts[k], -1, false)) break;
  (void)splitter.finish();
  files_ = pieces.size();

  // Each kept row's file: the piece its line lies in.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].kept || shapes_[i].in_preamble) continue;
    const auto at =
        std::upper_bound(pieces.begin(), pieces.end(), rows_[i].line,
                         [](std::size_t line, const NamedPiece& p) { return line < p.first_line; });
    if (at != pieces.begin()) shapes_[i].file = std::prev(at)->path;
  }
}

std::vector<EditRow> rows_of_plan(const HeadingPlan& plan) {
  std::vector<EditRow> rows;
  rows.reserve(plan.entries.size());
  for (const PlanEntry& e : plan.entries)
    rows.push_back(EditRow{e.line, e.level, true, e.flags, false, e.text});
  return rows;
}

std::vector<EditRow> rows_of_file(const std::vector<PlanFileRow>& file, const BookIndex* index) {
  std::vector<EditRow> rows;
  rows.reserve(file.size());
  for (const PlanFileRow& r : file) {
    // Rows from a file carry no flags; their text is the book's current line, cut to
    // kPlanTextBytes, when the index can still read it.
    EditRow e{r.line, r.level, true, 0, false, r.text};
    if (index) {
      // The line as the book has it now, which is what the run names the piece after.
      const std::vector<std::string> now = index->read_lines(r.line, 1, kPlanTextBytes);
      if (!now.empty()) e.text = now.front();
    }
    rows.push_back(std::move(e));
  }
  return rows;
}

MarkedRows rows_of_marks(const RunInputs& in, const std::atomic<bool>* cancel) {
  MarkedRows result;
  FileSystem& fs = in.fs ? *in.fs : native_fs();
  if (in.mark1.empty()) {
    // The run's own checks, in its order.
    const BookStatus s = check_source(in.source, fs);
    result.status = s != BookStatus::ok ? run_status(s) : RunStatus::mark1_empty;
    result.message =
        s != BookStatus::ok ? book_message(s, in.source) : std::string(lit::kMsgMark1Empty);
    return result;
  }
  OpenedBook book = loadsource(in.source, fs, in.source_encoding);
  if (book.status != BookStatus::ok) {
    result.status = run_status(book.status);
    result.message = book.message;
    return result;
  }
  const Marks marks{in.mark1, in.mark2, in.mark3, in.match_case};
  struct Find : LineReceiver {
    MarkedLevels levels;
    std::vector<EditRow>& rows;
    std::size_t preamble_end;
    const std::atomic<bool>* cancel;
    std::size_t index = 0;
    Find(const Marks& m, std::vector<EditRow>& r, std::size_t pre, const std::atomic<bool>* c)
        : levels(m), rows(r), preamble_end(pre), cancel(c) {}
    bool line(std::string_view text, unsigned char head, bool) override {
      const std::size_t i = index++;
      // index counts every line, preamble included, so i is the book line; preamble lines never
      // become rows.
      if (preamble_end != BookSurvey::npos && i <= preamble_end) return true;
      if (const int level = levels.level(text, head))
        rows.push_back(EditRow{i, level, true, 0, false,
                               std::string(text.substr(0, std::min(text.size(), kPlanTextBytes)))});
      // Looks at cancel every 4096 lines (i = 0, 4096, 8192 ...); returning false ends the
      // reading.
      return !(cancel && (i & 0xFFF) == 0 && cancel->load(std::memory_order_relaxed));
    }
  };
  std::optional<Find> find;
  // Each call starts over: it clears the rows found so far and makes a new Find from the survey's
  // preamble end.
  const auto fresh = [&](const BookSurvey& s) -> LineReceiver* {
    result.rows.clear();
    result.preamble_end = s.preamble_end == BookSurvey::npos ? kNoLine : s.preamble_end;
    find.emplace(marks, result.rows, s.preamble_end, cancel);
    return &*find;
  };
  StreamReport report;
  if (const BookStatus read = read_book(book, fresh, &report); read != BookStatus::ok) {
    result.status = run_status(read);
    result.message = book.message;
    return result;
  }
  result.book_lines = report.line_count;
  // A cancelled read keeps the rows found up to then.
  if (cancel && cancel->load()) result.status = RunStatus::cancelled;
  return result;
}

PreviewBook preview_book(const std::filesystem::path& source, FileSystem* fs,
                         std::shared_ptr<const BookIndex> index, std::size_t preamble_end,
                         std::size_t first_heading) {
  PreviewBook b;
  b.source = source;
  b.output_folder = output_folder_for(source);
  b.fs = fs;
  b.preamble_end = preamble_end;
  b.index = index;
  // Without an index, book_lines, the first text line and the preamble's text keep their defaults.
  if (!index) return b;
  b.book_lines = index->lines();
  if (preamble_end != kNoLine) {
    const std::vector<std::string> l = index->read_lines(preamble_end, 1, kPlanTextBytes);
    if (!l.empty()) b.preamble_end_text = l.front();
  }
  // The first line holding a byte, looked for before the first heading (or through the
  // preamble), a block of lines at a time.
  const std::size_t limit = preamble_end != kNoLine ? preamble_end + 1 : first_heading;
  for (std::size_t at = 0; at < limit && at < b.book_lines; at += BookIndex::kStride) {
    const std::size_t n = std::min(BookIndex::kStride, limit - at);
    const std::vector<std::string> l = index->read_lines(at, n, kPlanTextBytes);
    for (std::size_t k = 0; k < l.size(); ++k)
      if (!l[k].empty()) {
        b.first_text_line = at + k;
        b.first_text = l[k];
        return b;
      }
    // Fewer lines than asked means the book ended or could no longer be read.
    if (l.size() < n) break;
  }
  return b;
}

}  // namespace filefg::window
