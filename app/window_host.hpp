// The main window as the host of a split run: the progress panel with its text and bar,
// the message box, the pause, the event pump and the file manager. The engine reports every
// body line; painting and pumping events are done only every few dozen milliseconds, so a
// book of a million lines runs nearly as fast as on the command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include <QElapsedTimer>
#include <QString>

#include "split/host.hpp"

class TFfilefg;

namespace filefg::app {

// How often the window catches up during a run: a clock is read only every `stride`
// reports, and the label is touched and events run only when `interval` has passed. The
// report of the last line is always shown. At the normal end the panel stays up, full,
// until it has been visible for `linger`, so that a small book shows its end too.
struct ProgressPace {
  std::chrono::milliseconds interval{40};
  unsigned stride = 256;
  std::chrono::milliseconds linger{300};
};

// A body line's progress text, index ":" line; a very long line is cut (on a character
// boundary) and ends with "...".
inline constexpr std::size_t kProgressLineBytes = 200;
QString progress_line_text(std::size_t index, std::string_view raw_line);

// The percent of the book taken once line `index` (from 0) of `line_count` is taken.
int progress_percent(std::size_t index, std::size_t line_count);

class WindowHost final : public RunHost {
 public:
  explicit WindowHost(TFfilefg& window, ProgressPace pace = {});

  void message(std::string_view text) override;
  bool numbering() override;
  void show_progress() override;
  void hide_progress() override;
  void progress_text(std::string_view text) override;
  void line_progress(std::size_t index, std::size_t line_count, std::string_view raw_line) override;
  void let_events_run() override;
  void pause(std::chrono::milliseconds ms) override;
  void open_folder(const std::filesystem::path& folder) override;
  // Esc or the panel's cancel button since the run began.
  bool cancel_requested() override;

  // Whether the run asked for the output folder and the desktop could not open it.
  bool folder_unopened() const { return folder_unopened_; }

 private:
  void set_label(const QString& text);

  TFfilefg& w_;
  ProgressPace pace_;
  QElapsedTimer since_events_;  // time since events last ran
  QElapsedTimer since_shown_;   // time since the panel was shown
  bool folder_unopened_ = false;
  unsigned line_reports_ = 0;
  unsigned event_requests_ = 0;
  bool events_due_ = true;  // something was shown that should be painted at once
};

}  // namespace filefg::app
