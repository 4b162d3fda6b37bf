// The window side of a split run.
#include "app/window_host.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/TFfilefg.hpp"
#include "text/bytes.hpp"

namespace filefg::app {

QString progress_line_text(std::size_t index, std::string_view raw_line) {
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
  QString text = QString::number(index) + QLatin1Char(':') + from_cp936(raw_line);
  if (cut) text += QStringLiteral("...");
  return text;
}

int progress_percent(std::size_t index, std::size_t line_count) {
  if (line_count == 0) return 100;
  const std::size_t taken = std::min(index + 1, line_count);
  return static_cast<int>(taken * 100 / line_count);
}

WindowHost::WindowHost(TFfilefg& window, ProgressPace pace) : w_(window), pace_(pace) {
  since_events_.start();
}

void WindowHost::message(std::string_view text) {
  if (w_.services.message) w_.services.message(&w_, QStringLiteral("提示"), from_cp936(text));
}

bool WindowHost::numbering() {
  return w_.CheckBox1->isChecked();
}

void WindowHost::show_progress() {
  w_.ProgressBar1->setValue(0);
  w_.Panel1->show();
  w_.Panel1->raise();
  // The inputs under the panel are locked; the cancel button takes the keys (Return,
  // Space; Esc works anywhere in the window).
  w_.Button18->setFocus(Qt::OtherFocusReason);
  since_shown_.start();
  events_due_ = true;
}

void WindowHost::hide_progress() {
  if (since_shown_.isValid() && w_.Panel1->isVisible() && !w_.cancel_requested()) {
    w_.ProgressBar1->setValue(100);
    const qint64 left = pace_.linger.count() - since_shown_.elapsed();
    if (left > 0) wait_letting_events_run(std::chrono::milliseconds(left));
  }
  w_.Panel1->hide();
  events_due_ = true;
}

void WindowHost::progress_text(std::string_view text) {
  set_label(from_cp936(text));
  events_due_ = true;
}

void WindowHost::line_progress(std::size_t index, std::size_t line_count,
                               std::string_view raw_line) {
  const bool last = index + 1 >= line_count;
  if (!last) {
    if (++line_reports_ < pace_.stride) return;
    line_reports_ = 0;
    if (since_events_.elapsed() < pace_.interval.count()) return;
  }
  set_label(progress_line_text(index, raw_line));
  w_.ProgressBar1->setValue(progress_percent(index, line_count));
  events_due_ = true;
}

void WindowHost::let_events_run() {
  if (!events_due_) {
    if (++event_requests_ < pace_.stride) return;
    event_requests_ = 0;
    if (since_events_.elapsed() < pace_.interval.count()) return;
  }
  events_due_ = false;
  event_requests_ = 0;
  QCoreApplication::processEvents();
  since_events_.restart();
}

void WindowHost::pause(std::chrono::milliseconds ms) {
  if (w_.services.pause) w_.services.pause(ms);
  events_due_ = true;
}

void WindowHost::open_folder(const std::filesystem::path& folder) {
  folder_unopened_ = !w_.services.open_folder || !w_.services.open_folder(folder);
}

bool WindowHost::cancel_requested() {
  return w_.cancel_requested();
}

void WindowHost::set_label(const QString& text) {
  // The label grows with its text up to the panel's inner edge, as far from it as the
  // label is from the left; a longer text ends with an ellipsis there.
  const int room = w_.Panel1->contentsRect().right() + 1 - 2 * w_.Label1->x();
  w_.Label1->setText(w_.Label1->fontMetrics().elidedText(text, Qt::ElideRight, room));
  w_.Label1->adjustSize();
}

}  // namespace filefg::app
