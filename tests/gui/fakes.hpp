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
  // Hooks that run inside the calls, while the run is going on.
  std::function<void()> on_pause, on_message, on_open;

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
    // The pause is shortened, but events still run in it as they do in the real one.
    w.services.pause = [this](std::chrono::milliseconds ms) {
      pauses.push_back(ms);
      if (on_pause) on_pause();
      app::wait_letting_events_run(std::chrono::milliseconds(20));
    };
  }
};

}  // namespace filefg::test
