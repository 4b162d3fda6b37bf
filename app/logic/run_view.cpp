// The run's host on the worker thread: every call that shows something becomes a call on
// the GUI thread; the ones the run must wait for (a message, the pause, the folder) are asked
// and waited for.
#include "app/logic/run_view.hpp"

#include <algorithm>

#include "text/bytes.hpp"

namespace filefg::window {

std::string progress_line(std::size_t index, std::string_view raw_line) {
  bool cut = false;
  if (raw_line.size() > kProgressLineBytes) {
    // Step over whole characters, pairs and four-byte forms alike.
    std::size_t end = 0;
    while (end < raw_line.size()) {
      const std::size_t step = filefg::char_len(raw_line, end);
      if (end + step > kProgressLineBytes) break;
      end += step;
    }
    raw_line = raw_line.substr(0, end);
    cut = true;
  }
  std::string text = std::to_string(index) + ':';
  text += raw_line;
  if (cut) text += "...";
  return text;
}

int progress_percent(std::size_t index, std::size_t line_count) {
  if (line_count == 0) return 100;
  const std::size_t taken = std::min(index + 1, line_count);
  return static_cast<int>(taken * 100 / line_count);
}

WorkerHost::WorkerHost(JobContext& job, RunView& view, const std::atomic<bool>& numbering,
                       ProgressPace pace)
    : job_(job), view_(view), numbering_(numbering), pace_(pace), last_report_(Clock::now()) {}

void WorkerHost::message(std::string_view text) {
  job_.ask_void([v = &view_, t = std::string(text)] { v->message(t); });
}

bool WorkerHost::numbering() {
  return numbering_.load(std::memory_order_relaxed);
}

void WorkerHost::show_progress() {
  job_.report([v = &view_] { v->show_panel(); });
  shown_ = true;
  shown_at_ = Clock::now();
  last_report_ = Clock::time_point{};
}

void WorkerHost::hide_progress() {
  if (shown_ && !job_.cancel_requested()) {
    job_.report([v = &view_] { v->bar_full(); });
    const auto left = pace_.linger - std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - shown_at_);
    if (left.count() > 0) job_.sleep_for(left);
  }
  // Asked, not only reported: the panel is gone before the run goes on (to open the folder).
  job_.ask_void([v = &view_] { v->hide_panel(); });
  shown_ = false;
}

void WorkerHost::progress_text(std::string_view text) {
  job_.report([v = &view_, t = std::string(text)] { v->phase_text(t); });
}

void WorkerHost::line_progress(std::size_t index, std::size_t line_count,
                               std::string_view raw_line) {
  const bool last = index + 1 >= line_count;
  if (!last) {
    if (++line_reports_ < pace_.stride) return;
    line_reports_ = 0;
    const Clock::time_point now = Clock::now();
    if (now - last_report_ < pace_.interval) return;
    last_report_ = now;
  }
  job_.report([v = &view_, index, line_count, label = progress_line(index, raw_line)] {
    v->line_progress(index, line_count, label);
  });
}

void WorkerHost::pause(std::chrono::milliseconds ms) {
  job_.report([v = &view_] { v->pausing(true); });
  job_.wait_released([v = &view_, ms](std::function<void()> done) { v->start_pause(ms, done); });
  job_.report([v = &view_] { v->pausing(false); });
}

void WorkerHost::open_folder(const std::filesystem::path& folder) {
  folder_unopened_ =
      !job_.ask<bool>([v = &view_, folder] { return v->open_folder(folder); }, false);
}

bool WorkerHost::cancel_requested() {
  return job_.cancel_requested();
}

}  // namespace filefg::window
