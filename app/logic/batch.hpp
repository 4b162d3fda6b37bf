// Several books split one after the other with the marks in the fields, as one job of the
// window: one bar across them all (each book's share of it its share of their bytes), each
// book's run seen through a BatchView that keeps the panel up from the first book to the
// end, keeps what a run says for the summary instead of stopping the batch with a box, and
// opens no folder; the question before the batch where mark 1 takes no line of some books;
// and the summary said at the end. Texts are UTF-8 unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/job_runner.hpp"
#include "app/logic/run_view.hpp"
#include "split/run.hpp"

namespace filefg::window {

// The bar's length in units, whatever the books.
inline constexpr std::size_t kBatchUnits = 1'000'000;

// Where each book's lines lie on the one bar: book k has the units [start(k), start(k + 1)),
// in proportion to its bytes (a book of no bytes, or one whose size could not be read, counts
// as one byte), the last book ending at kBatchUnits.
class BatchBar {
 public:
  explicit BatchBar(const std::vector<std::uint64_t>& sizes);
  std::size_t books() const { return start_.size() - 1; }
  std::size_t start(std::size_t book) const { return start_[book]; }
  // The unit (from 0, below kBatchUnits) the bar stands at once line `index` (from 0) of the
  // `count` lines of `book` is taken: the book's last line takes the bar to its share's end.
  std::size_t unit(std::size_t book, std::size_t index, std::size_t count) const;

 private:
  std::vector<std::size_t> start_;
};

// One book's run within a batch, as the window shows it: the calls go on to `view` except
// that the panel is shown for the first book alone and never hidden (the batch hides it at
// its end), the bar and the texts tell the whole batch ("(2/3) " before the run's text), a
// message is kept in `said` (engine text) for the summary, and no folder is opened. Runs on
// the GUI thread, as the view does.
class BatchView final : public RunView {
 public:
  BatchView(RunView& view, const BatchBar& bar, std::size_t book, std::string& said);

  void show_panel() override;
  void hide_panel() override {}
  void phase_text(const std::string& text) override;
  void line_progress(std::size_t index, std::size_t count, const std::string& label) override;
  void bar_full() override;
  void message(const std::string& text) override { said_ = text; }
  void start_pause(std::chrono::milliseconds ms, std::function<void()> done) override;
  bool open_folder(const std::filesystem::path&) override { return true; }
  void pausing(bool on) override { view_.pausing(on); }

 private:
  std::string prefix() const;  // engine text
  RunView& view_;
  const BatchBar& bar_;
  std::size_t book_;
  std::string& said_;
};

// One book of a batch and what became of it.
struct BatchBook {
  std::filesystem::path source;
  bool one_file = false;  // mark 1 takes none of its lines: it would be written as one file
  bool skipped = false;   // left out by the answer to the question
  bool ran = false;       // its run was made (false: skipped, or the batch stopped first)
  RunResult result;       // of its run, when it ran
  std::string said;       // what its run said, engine text
};

// The answers of the question before a batch, as its buttons stand.
enum class BatchAnswer { skip = 0, split_anyway = 1, cancel = 2 };

// The question before a batch whose books `books` are (one_file set): nothing when mark 1
// takes a line of every book; otherwise how many books it takes no line of, and which.
std::optional<std::string> batch_question(const std::vector<BatchBook>& books,
                                          std::string_view mark1_utf8);

// A batch as its job holds it: the books, the bar and each book's view. The GUI thread's
// calls of a book's run may come after the worker has gone on to the next book, so the
// window keeps the whole batch until the job's end, and reads the books then.
struct Batch {
  std::vector<BatchBook> books;
  std::unique_ptr<BatchBar> bar;
  std::vector<std::unique_ptr<BatchView>> views;
  bool refused = false;  // the question was answered 取消 (or closed): nothing ran
};

// The batch of these books with the marks and options of `inputs` (its source and plan
// unused), on the worker: first the books mark 1 takes no line of are found; when there are
// any, `ask` (called on the GUI thread, with the question) gives a BatchAnswer; then each book
// not left out runs in turn through a WorkerHost over a BatchView of `view`, until the last or
// a cancel (the book being split keeps its previous output; the rest are not run). A book that
// cannot be read still runs, to say why.
void run_batch(JobContext& job, Batch& batch, const std::vector<std::filesystem::path>& sources,
               const RunInputs& inputs, RunView& view, const std::atomic<bool>& numbering,
               ProgressPace pace, const std::function<int(const std::string&)>& ask);

// The note under the marks once several books were chosen.
std::string batch_note(std::size_t books);

// What the batch did, one line a book after a first line with the counts: the files written,
// why its run failed, that it was left out, that its run was cancelled, or that the batch
// stopped before it.
std::string batch_summary(const std::vector<BatchBook>& books);

}  // namespace filefg::window
