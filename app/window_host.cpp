// The window side of a split run.
#include "app/window_host.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>

#include "app/TFfilefg.hpp"

namespace filefg::app {

QString progress_line_text(std::size_t index, std::string_view raw_line) {
  bool cut = false;
  if (raw_line.size() > kProgressLineBytes) {
    // Step over whole characters: a lead byte 81..FE takes the byte after it along.
    std::size_t end = 0;
    while (end < raw_line.size()) {
      const auto b = static_cast<unsigned char>(raw_line[end]);
      const std::size_t step = (b >= 0x81 && b <= 0xFE && end + 1 < raw_line.size()) ? 2 : 1;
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
  w_.Panel1->show();
  w_.Panel1->raise();
  events_due_ = true;
}

void WindowHost::hide_progress() {
  w_.Panel1->hide();
  events_due_ = true;
}

void WindowHost::progress_text(std::string_view text) {
  set_label(from_cp936(text));
  events_due_ = true;
}

void WindowHost::line_progress(std::size_t index, std::size_t /*line_count*/,
                               std::string_view raw_line) {
  if (++line_reports_ < pace_.stride) return;
  line_reports_ = 0;
  if (since_events_.elapsed() < pace_.interval.count()) return;
  set_label(progress_line_text(index, raw_line));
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
  if (w_.services.open_folder) w_.services.open_folder(folder);
}

void WindowHost::set_label(const QString& text) {
  w_.Label1->setText(text);
  w_.Label1->adjustSize();  // the label grows with its text
}

}  // namespace filefg::app
