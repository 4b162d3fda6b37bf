// The main window as the host of a split run: the progress panel, the message box, the
// pause, the event pump and the file manager. The engine reports every body line; painting
// and pumping events are done only every few dozen milliseconds, so a book of a million
// lines runs nearly as fast as on the command line.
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
// reports, and the label is touched and events run only when `interval` has passed.
struct ProgressPace {
  std::chrono::milliseconds interval{40};
  unsigned stride = 256;
};

// A body line's progress text, index ":" line; a very long line is cut (on a character
// boundary) and ends with "...".
inline constexpr std::size_t kProgressLineBytes = 200;
QString progress_line_text(std::size_t index, std::string_view raw_line);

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

 private:
  void set_label(const QString& text);

  TFfilefg& w_;
  ProgressPace pace_;
  QElapsedTimer since_events_;  // time since events last ran
  unsigned line_reports_ = 0;
  unsigned event_requests_ = 0;
  bool events_due_ = true;  // something was shown that should be painted at once
};

}  // namespace filefg::app
