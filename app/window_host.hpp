// The Qt side of the window's jobs: calls from the worker thread run on the GUI thread as
// queued calls (QtGuiPost), and the main window as the view of a split run (WindowView):
// the progress panel with its text and bar, the message box, the pause and the file
// manager. The run itself, its pace and its host live in the toolkit-free logic
// (app/logic/run_view.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/logic/job_runner.hpp"
#include "app/logic/run_view.hpp"

class TFfilefg;

namespace filefg::app {

using window::ProgressPace;

// Posts each call to the GUI thread of `context` as a queued call; a call posted after the
// context has gone is dropped.
class QtGuiPost final : public window::GuiPost {
 public:
  explicit QtGuiPost(QObject* context) : context_(context) {}
  void post(std::function<void()> call) override;

 private:
  QPointer<QObject> context_;
};

// A body line's progress text as the panel shows it: index ":" line.
QString progress_line_text(std::size_t index, std::string_view raw_line);
using window::kProgressLineBytes;
using window::progress_percent;

// The main window as a run shows itself.
class WindowView final : public window::RunView {
 public:
  explicit WindowView(TFfilefg& window) : w_(window) {}

  void show_panel() override;
  void hide_panel() override;
  void phase_text(const std::string& text) override;
  void line_progress(std::size_t index, std::size_t count, const std::string& label) override;
  void bar_full() override;
  void message(const std::string& text) override;
  void start_pause(std::chrono::milliseconds ms, std::function<void()> done) override;
  bool open_folder(const std::filesystem::path& folder) override;
  void pausing(bool on) override;

 private:
  void set_label(const QString& text);
  TFfilefg& w_;
};

}  // namespace filefg::app
