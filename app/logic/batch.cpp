// Several books one after the other: the one bar, each book's view, the question and the
// summary.
#include "app/logic/batch.hpp"

#include <algorithm>

#include "encoding/engine_text.hpp"
#include "plan/mark_hits.hpp"
#include "platform/fs.hpp"

namespace filefg::window {

namespace {

// The file name's UTF-8 bytes, carried in a plain std::string for the summary and question texts.
std::string file_name_utf8(const std::filesystem::path& p) {
  const std::u8string name = p.filename().u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

// A run's message on one line: its line breaks become blanks.
std::string one_line(std::string text) {
  // Example: "a\r\nb\n" becomes "a \rb ", then "a b " once the carriage returns go, then "a b"
  // once trailing blanks are trimmed.
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Builds start_, which has one more entry than there are books. start_[k] is the first unit of
// book k's share, and the last entry is kBatchUnits. Each book's share follows its size, and a
// size of 0 counts as 1. Example: sizes {100, 300} give {0, a quarter of kBatchUnits,
// kBatchUnits}.
BatchBar::BatchBar(const std::vector<std::uint64_t>& sizes) {
  long double total = 0;
  for (std::uint64_t s : sizes) total += static_cast<long double>(std::max<std::uint64_t>(s, 1));
  start_.reserve(sizes.size() + 1);
  start_.push_back(0);
  long double taken = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    taken += static_cast<long double>(std::max<std::uint64_t>(sizes[k], 1));
    std::size_t at =
        k + 1 == sizes.size() ? kBatchUnits : static_cast<std::size_t>(taken / total * kBatchUnits);
    // Every book has a unit of its own while there are fewer books than units.
    at = std::min(std::max(at, start_.back() + 1), kBatchUnits);
    start_.push_back(at);
  }
}

// Maps line index of count within a book to a unit of the shared bar. A book whose share is empty
// stays on the unit before its start. The last line, or a count of 0, gives the share's last unit.
std::size_t BatchBar::unit(std::size_t book, std::size_t index, std::size_t count) const {
  const std::size_t from = start_[book];
  const std::size_t length = start_[book + 1] - from;
  if (length == 0) return from == 0 ? 0 : from - 1;
  if (count == 0 || index + 1 >= count) return from + length - 1;
  // The units taken once index + 1 of count lines are: rounded up, so that the first line
  // already moves the bar where the book's share allows it.
  const auto taken = static_cast<std::size_t>(
      (static_cast<long double>(length) * static_cast<long double>(index + 1) + count - 1) /
      static_cast<long double>(count));
  // Example: a share of 250 units, with count 1000. Index 0 gives ceil(0.25) = 1, so the unit is
  // from. Index 4 gives ceil(1.25) = 2, so the unit is from + 1.
  return from + std::max<std::size_t>(taken, 1) - 1;
}

// Wraps the one real view for one running book. Book is the index among the books that run, not
// among all books dropped.
BatchView::BatchView(RunView& view, const BatchBar& bar, std::size_t book, std::string& said)
    : view_(view), bar_(bar), book_(book), said_(said) {}

std::string BatchView::prefix() const {
  // Example: the second of five running books gets "(2/5) ".
  return "(" + std::to_string(book_ + 1) + "/" + std::to_string(bar_.books()) + ") ";
}

void BatchView::show_panel() {
  // The panel is shown once, by the first book, and later books leave it standing.
  if (book_ == 0) view_.show_panel();
}

void BatchView::phase_text(const std::string& text) {
  view_.phase_text(prefix() + text);
}

void BatchView::line_progress(std::size_t index, std::size_t count, const std::string& label) {
  view_.line_progress(bar_.unit(book_, index, count), kBatchUnits, prefix() + label);
}

void BatchView::bar_full() {
  // The bar is full only at the last book's end; another book's end is its share's end.
  if (book_ + 1 == bar_.books()) {
    view_.bar_full();
  } else {
    const std::size_t end = bar_.start(book_ + 1);
    // start(book + 1) - 1 is the last unit of this book's share, so the bar rests there until the
    // next book moves it.
    view_.line_progress(end == 0 ? 0 : end - 1, kBatchUnits, prefix());
  }
}

void BatchView::start_pause(std::chrono::milliseconds ms, std::function<void()> done) {
  view_.start_pause(ms, std::move(done));
}

// Names at most three of the books whose first mark takes no line, then adds " 等". Returns nothing
// when every book is cut by its marks.
std::optional<std::string> batch_question(const std::vector<BatchBook>& books,
                                          std::string_view mark1_utf8) {
  std::vector<std::string> names;
  for (const BatchBook& b : books)
    if (b.one_file) names.push_back(file_name_utf8(b.source));
  if (names.empty()) return std::nullopt;
  std::string list;
  const std::size_t shown = std::min<std::size_t>(names.size(), 3);
  for (std::size_t k = 0; k < shown; ++k) list += (k ? "、" : "") + names[k];
  if (names.size() > shown) list += " 等";
  return std::to_string(books.size()) + " 本书中有 " + std::to_string(names.size()) + " 本（" +
         list + "）特征标志1“" + std::string(mark1_utf8) + "”找不到任何一行，将各写成一个文件。";
}

// Reads each book's mark hits and size first, and may ask the one question. It then splits the
// books that are not skipped, one after the other. A cancel during the first pass returns with
// batch.books only partly filled.
void run_batch(JobContext& job, Batch& batch, const std::vector<std::filesystem::path>& sources,
               const RunInputs& inputs, RunView& view, const std::atomic<bool>& numbering,
               ProgressPace pace, const std::function<int(const std::string&)>& ask) {
  FileSystem& files = inputs.fs ? *inputs.fs : native_fs();
  std::vector<std::uint64_t> sizes;
  batch.books.clear();
  for (const std::filesystem::path& source : sources) {
    if (job.cancel_requested()) return;
    BatchBook book;
    book.source = source;
    const MarkHits hits =
        find_mark_hits(source, files, Marks{inputs.mark1, inputs.mark2, inputs.mark3});
    // A book that could not be read is not counted as one-file; it still runs, and its run says
    // why.
    book.one_file = hits.read && !hits.mark1;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(source, ec);
    // A size that cannot be read counts as 0, which the bar then treats as 1.
    sizes.push_back(ec ? 0 : static_cast<std::uint64_t>(size));
    batch.books.push_back(std::move(book));
  }
  if (const auto question = batch_question(batch.books, shown_utf8(inputs.mark1))) {
    const int answer =
        job.ask<int>([&ask, q = *question] { return ask(q); }, int(BatchAnswer::cancel));
    // 跳过这些书 skips every one-file book. Any answer other than this or 仍然分割 refuses the whole batch
    // before anything is written.
    if (answer == int(BatchAnswer::skip)) {
      for (BatchBook& b : batch.books) b.skipped = b.one_file;
    } else if (answer != int(BatchAnswer::split_anyway)) {
      batch.refused = true;
      return;
    }
  }
  // The bar over the books that run.
  std::vector<std::size_t> runs;
  std::vector<std::uint64_t> run_sizes;
  for (std::size_t k = 0; k < batch.books.size(); ++k) {
    if (batch.books[k].skipped) continue;
    runs.push_back(k);
    run_sizes.push_back(sizes[k]);
  }
  // Skipped books take no units. With every book skipped, the bar has no shares and nothing runs.
  batch.bar = std::make_unique<BatchBar>(run_sizes);
  // Every view before the first run, so that the books' texts they write to stay put.
  for (std::size_t r = 0; r < runs.size(); ++r)
    batch.views.push_back(
        std::make_unique<BatchView>(view, *batch.bar, r, batch.books[runs[r]].said));
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (job.cancel_requested()) break;
    BatchBook& book = batch.books[runs[r]];
    // Each run takes the batch's marks and options with its own source. A plan is never used here,
    // so every book is cut by the marks.
    RunInputs one = inputs;
    one.source = book.source;
    one.plan = nullptr;
    WorkerHost host(job, *batch.views[r], numbering, pace);
    book.result = run_split(one, host);
    book.ran = true;
    // A cancel stops the batch, and the books after it stay unrun. A failed book does not stop the
    // batch.
    if (book.result.status == RunStatus::cancelled) break;
  }
}

std::string batch_note(std::size_t books) {
  return "已选 " + std::to_string(books) + " 本书，按“开始处理”逐本分割";
}

// Counts files only over the books that were done. One done book that wrote an e-book switches the
// heading to the EPUB wording.
std::string batch_summary(const std::vector<BatchBook>& books) {
  std::size_t done = 0;
  std::size_t files = 0;
  bool epub = false;
  for (const BatchBook& b : books) {
    if (b.ran && b.result.status == RunStatus::done) {
      ++done;
      files += b.result.pieces_written;
      epub = epub || !b.result.output_file.empty();
    }
  }
  std::string s =
      "已分割 " + std::to_string(done) + " 本书（共 " + std::to_string(books.size()) + " 本），";
  s += epub ? std::string("各写成书旁的一本 EPUB 电子书：")
            : "写入 " + std::to_string(files) + " 个文件，各在书旁的“分割数据”文件夹里：";
  for (const BatchBook& b : books) {
    s += "\n" + file_name_utf8(b.source) + "：";
    if (b.skipped) {
      s += "已跳过（特征标志1找不到任何一行）";
    } else if (!b.ran) {
      s += "未处理";  // the batch was stopped before it
    } else if (b.result.status == RunStatus::done && !b.result.output_file.empty()) {
      s += "已写入 " + file_name_utf8(b.result.output_file);
    } else if (b.result.status == RunStatus::done) {
      s += "已写入 " + std::to_string(b.result.pieces_written) + " 个文件";
      if (b.one_file) s += "（全书一个文件）";
    } else if (b.result.status == RunStatus::cancelled) {
      s += "已取消";
    } else {
      // A failure is told by what its run said, else by its result message, on one line. When both
      // are empty, it is told as 失败.
      const std::string why = one_line(b.said.empty() ? b.result.message : b.said);
      s += why.empty() ? std::string("失败") : shown_utf8(why);
    }
  }
  return s;
}

}  // namespace filefg::window
