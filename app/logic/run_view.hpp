// A split run as the window shows it, and the engine's host that runs it on the worker
// thread. The host (RunHost) is called by the run on the worker; everything it shows goes to
// the RunView on the GUI thread through the job's context, paced so that a book of a million
// lines sends a few dozen reports a second, not one per line. Texts are engine text.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/logic/job_runner.hpp"
#include "split/host.hpp"

namespace filefg::window {

// What the window does for a run, each on the GUI thread.
class RunView {
 public:
  virtual ~RunView() = default;
  virtual void show_panel() = 0;  // the progress panel over the inputs, bar empty
  virtual void hide_panel() = 0;
  virtual void phase_text(const std::string& text) = 0;  // "正在处理正文..." and the like
  // Line `index` of `count` is taken: the bar, and the label "index:line" (progress_line).
  virtual void line_progress(std::size_t index, std::size_t count, const std::string& label) = 0;
  virtual void bar_full() = 0;
  // A modal message with the caption "提示"; returns once the user has closed it.
  virtual void message(const std::string& text) = 0;
  // Starts the wait before the new tree takes the old one's place; calls done when the time
  // is over. Returns at once.
  virtual void start_pause(std::chrono::milliseconds ms, std::function<void()> done) = 0;
  // Opens the output folder in the desktop's file manager; false when it could not.
  virtual bool open_folder(const std::filesystem::path& folder) = 0;
  // The run is in its pause (true) or out of it (false).
  virtual void pausing(bool /*on*/) {}
};

// How often the window hears of the body lines: a clock is read only every `stride`
// reports, and a report goes out only when `interval` has passed since the last one. The
// report of the last line always goes out. At the normal end the panel stays up, full, until
// it has been visible for `linger`, so that a small book shows its end too.
struct ProgressPace {
  std::chrono::milliseconds interval{40};
  unsigned stride = 256;
  std::chrono::milliseconds linger{300};
};

// A body line's progress text, index ":" line (engine text); a very long line is cut (on a
// character boundary) after kProgressLineBytes and ends with "...".
inline constexpr std::size_t kProgressLineBytes = 200;
std::string progress_line(std::size_t index, std::string_view raw_line);

// The percent of the book taken once line `index` (from 0) of `line_count` is taken.
int progress_percent(std::size_t index, std::size_t line_count);

// The engine's host for a run on the worker thread.
class WorkerHost final : public RunHost {
 public:
  // numbering: the numbering option as the window keeps it (it may change during the run).
  WorkerHost(JobContext& job, RunView& view, const std::atomic<bool>& numbering,
             ProgressPace pace = {});

  void message(std::string_view text) override;
  bool numbering() override;
  void show_progress() override;
  void hide_progress() override;
  void progress_text(std::string_view text) override;
  void line_progress(std::size_t index, std::size_t line_count, std::string_view raw_line) override;
  void pause(std::chrono::milliseconds ms) override;
  void open_folder(const std::filesystem::path& folder) override;
  bool cancel_requested() override;

  // Whether the run asked for the output folder and the desktop could not open it.
  bool folder_unopened() const { return folder_unopened_; }

 private:
  using Clock = std::chrono::steady_clock;
  JobContext& job_;
  RunView& view_;
  const std::atomic<bool>& numbering_;
  ProgressPace pace_;
  Clock::time_point last_report_{};
  Clock::time_point shown_at_{};
  bool shown_ = false;
  unsigned line_reports_ = 0;
  bool folder_unopened_ = false;
};

}  // namespace filefg::window
