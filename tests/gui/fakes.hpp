// Test stand-ins for the window's desktop services: they record what the window asked for
// and never block, so a test can drive the window offscreen from start to end.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/TFfilefg.hpp"
#include "app/services.hpp"

namespace filefg::test {

struct RecordedMessage {
  QWidget* owner;
  QString caption;
  QString text;
};

struct FakeDesktop {
  std::optional<QString> dialog_answer;  // what the file chooser returns
  std::vector<app::FileDialogRequest> dialog_requests;
  QWidget* dialog_owner = nullptr;
  std::vector<RecordedMessage> messages;
  std::vector<QUrl> urls;
  std::vector<std::filesystem::path> opened;
  bool folder_opens = true;  // what the file manager answers
  std::vector<std::chrono::milliseconds> pauses;
  // The question box: what it was asked, and the button it answers (-1: closed with Esc).
  // 仍然分割 unless a test says otherwise, so that a run goes on as before the question.
  std::vector<RecordedMessage> questions;
  std::vector<QStringList> question_buttons;
  int answer = 1;
  // The plan file chooser's answer, and whether it was asked to save.
  std::optional<QString> plan_file;
  std::vector<bool> plan_requests;
  // Hooks that run inside the calls, while the run is going on.
  std::function<void()> on_pause, on_message, on_open, on_question;

  void install(TFfilefg& w) {
    // The panel stays up, full, at the end of a run for a moment only.
    w.progress_pace.linger = std::chrono::milliseconds(50);
    w.services.choose_file = [this](QWidget* owner, const app::FileDialogRequest& r) {
      dialog_owner = owner;
      dialog_requests.push_back(r);
      return dialog_answer;
    };
    w.services.message = [this](QWidget* owner, const QString& caption, const QString& text) {
      messages.push_back({owner, caption, text});
      if (on_message) on_message();
    };
    w.services.open_url = [this](const QUrl& url) { urls.push_back(url); };
    w.services.open_folder = [this](const std::filesystem::path& p) {
      opened.push_back(p);
      if (on_open) on_open();
      return folder_opens;
    };
    w.services.ask = [this](QWidget* owner, const QString& caption, const QString& text,
                            const QStringList& buttons) {
      questions.push_back({owner, caption, text});
      question_buttons.push_back(buttons);
      if (on_question) on_question();
      return answer;
    };
    w.services.choose_plan_file = [this](QWidget*, bool save, const QString&) {
      plan_requests.push_back(save);
      return plan_file;
    };
    // The pause is shortened; the window goes on as in the real one.
    w.services.pause = [this, &w](std::chrono::milliseconds ms, std::function<void()> done) {
      pauses.push_back(ms);
      if (on_pause) on_pause();
      QTimer::singleShot(20, &w, std::move(done));
    };
  }
};

// Waits until the window's job (a run, 自动识别, the preview's reading) has ended; false
// when it has not within the time.
inline bool wait_idle(TFfilefg& w, int ms = 30000) {
  return QTest::qWaitFor([&] { return !w.running(); }, ms);
}

// Waits, too, for the look at a newly chosen book (the hint).
inline bool wait_look(TFfilefg& w, int ms = 30000) {
  return QTest::qWaitFor([&] { return !w.running() && !w.looking(); }, ms);
}

}  // namespace filefg::test
