// The window side of a split run.
#include "app/window_host.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "app/TFfilefg.hpp"

namespace filefg::app {

void QtGuiPost::post(std::function<void()> call) {
  QObject* context = context_.data();
  if (!context) return;
  QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

QString progress_line_text(std::size_t index, std::string_view raw_line) {
  return from_cp936(window::progress_line(index, raw_line));
}

void WindowView::show_panel() {
  w_.ProgressBar1->setValue(0);
  w_.Panel1->show();
  w_.Panel1->raise();
  // The inputs under the panel are locked; the cancel button takes the keys (Return,
  // Space; Esc works anywhere in the window).
  w_.Button18->setFocus(Qt::OtherFocusReason);
}

void WindowView::hide_panel() {
  w_.Panel1->hide();
}

void WindowView::phase_text(const std::string& text) {
  set_label(from_cp936(text));
}

void WindowView::line_progress(std::size_t index, std::size_t count, const std::string& label) {
  set_label(from_cp936(label));
  w_.ProgressBar1->setValue(progress_percent(index, count));
}

void WindowView::bar_full() {
  w_.ProgressBar1->setValue(100);
}

void WindowView::message(const std::string& text) {
  if (w_.services.message) w_.services.message(&w_, QStringLiteral("提示"), from_cp936(text));
}

void WindowView::start_pause(std::chrono::milliseconds ms, std::function<void()> done) {
  if (w_.services.pause)
    w_.services.pause(ms, std::move(done));
  else
    done();
}

bool WindowView::open_folder(const std::filesystem::path& folder) {
  return w_.services.open_folder && w_.services.open_folder(folder);
}

void WindowView::pausing(bool on) {
  w_.run_paused(on);
}

void WindowView::set_label(const QString& text) {
  // The label grows with its text up to the panel's inner edge, as far from it as the
  // label is from the left; a longer text ends with an ellipsis there.
  const int room = w_.Panel1->contentsRect().right() + 1 - 2 * w_.Label1->x();
  w_.Label1->setText(w_.Label1->fontMetrics().elidedText(text, Qt::ElideRight, room));
  w_.Label1->adjustSize();
}

}  // namespace filefg::app
