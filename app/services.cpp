// The desktop side of the window: Qt's dialogs and the desktop's URL handler.
#include "app/services.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"

namespace filefg::app {

namespace {

// Qt reads the patterns of a filter entry from the brackets at its end; a description
// that already ends with them is taken as it stands.
QString qt_name_filter(const FileDialogRequest& r) {
  const QString bracketed = QLatin1Char('(') + r.filter_pattern + QLatin1Char(')');
  if (r.filter_description.endsWith(bracketed)) return r.filter_description;
  return r.filter_description + QLatin1Char(' ') + bracketed;
}

std::optional<QString> choose_file_with_dialog(QWidget* owner, const FileDialogRequest& r) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setWindowTitle(r.title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(r.existing_only ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(qt_name_filter(r));
  dialog.selectFile(r.file_name);
  dialog.setSizeGripEnabled(r.resizable);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(files.first());
}

void show_message_box(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

Services desktop_services() {
  Services s;
  s.choose_file = choose_file_with_dialog;
  s.message = show_message_box;
  s.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  s.open_folder = [](const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path_to_qstring(folder)));
  };
  s.pause = wait_letting_events_run;
  return s;
}

void wait_letting_events_run(std::chrono::milliseconds ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString from_cp936(std::string_view cp936) {
  return QString::fromStdU16String(filefg::shown_utf16(cp936));
}

std::string to_cp936(const QString& text) {
  return filefg::utf8_to_engine(text.toStdString());
}

QString path_to_qstring(const std::filesystem::path& p) {
#ifdef _WIN32
  return QString::fromStdWString(p.native());
#else
  // The inverse of the name encoding Qt itself uses, so no byte of a name is lost.
  return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

std::filesystem::path qstring_to_path(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

}  // namespace filefg::app
