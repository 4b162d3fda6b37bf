// What the window asks of the desktop: the file chooser, the message box, the question box,
// the browser and the file manager, and the run's timed wait. They sit behind std::function
// members so that tests and the headless timing program can put non-blocking ones in their
// place.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace filefg::app {

// Everything the Browse button sets on the file chooser, made anew on every press.
struct FileDialogRequest {
  QString title;
  QString file_name;           // the name field the dialog starts with
  QString filter_description;  // the one entry of the filter list...
  QString filter_pattern;      // ...and the files it lists
  bool existing_only = true;   // only an existing file can be confirmed
  bool resizable = true;
};

struct Services {
  // The chosen file's full native path, or nothing when the user cancels.
  std::function<std::optional<QString>(QWidget* owner, const FileDialogRequest&)> choose_file;
  // A modal message with one OK button and no icon; returns when the user has closed it.
  std::function<void(QWidget* owner, const QString& caption, const QString& text)> message;
  // Hands a web address to the desktop's browser.
  std::function<void(const QUrl&)> open_url;
  // Opens a folder in the desktop's file manager; false when the desktop could not.
  std::function<bool(const std::filesystem::path&)> open_folder;
  // A modal question with one button per answer, the first the default and Esc the last;
  // returns the index of the button pressed, -1 when the box was closed without one.
  std::function<int(QWidget* owner, const QString& caption, const QString& text,
                    const QStringList& buttons)>
      ask;
  // The plan file to save to (save) or to open; nothing when the user cancels.
  std::function<std::optional<QString>(QWidget* owner, bool save, const QString& suggested)>
      choose_plan_file;
  // Starts the run's wait of `ms` and calls done when it is over; returns at once, the
  // window going on meanwhile.
  std::function<void(std::chrono::milliseconds, std::function<void()> done)> pause;
};

// The real ones: Qt's file dialog and message box, the desktop's URL handler.
Services desktop_services();

// Conversions at the edge between Qt's UTF-16 and the engine's text (code page 936, and the
// GB18030 form of every character it lacks, so that nothing typed is lost).
QString from_cp936(std::string_view cp936);
std::string to_cp936(const QString& text);

// A path as the user sees it, and back to the native path the file system takes.
QString path_to_qstring(const std::filesystem::path& p);
std::filesystem::path qstring_to_path(const QString& text);

}  // namespace filefg::app
