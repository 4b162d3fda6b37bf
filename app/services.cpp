// The desktop side of the window: Qt's dialogs and the desktop's URL handler.
#include "app/services.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"

namespace filefg::app {

namespace {

// Qt reads the patterns of a filter entry from the brackets at its end; a description
// that already ends with them is taken as it stands.
QString qt_name_filter(const FileDialogRequest& r) {
  // For example, the description "文本文件" with the pattern "*.txt" becomes "文本文件 (*.txt)"; a
  // description that is already "文本文件 (*.txt)" is kept as it is.
  const QString bracketed = QLatin1Char('(') + r.filter_pattern + QLatin1Char(')');
  if (r.filter_description.endsWith(bracketed)) return r.filter_description;
  return r.filter_description + QLatin1Char(' ') + bracketed;
}

std::optional<QString> choose_file_with_dialog(QWidget* owner, const FileDialogRequest& r) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setWindowTitle(r.title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // When existing_only is set, the dialog accepts only a file that exists; otherwise any name is
  // allowed.
  dialog.setFileMode(r.existing_only ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(qt_name_filter(r));
  // The requested name is filled in beforehand.
  dialog.selectFile(r.file_name);
  dialog.setSizeGripEnabled(r.resizable);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An accepted dialog with no file selected counts as a cancel.
  if (files.isEmpty()) return std::nullopt;
  // The separators are made native, so on Windows the path comes back with backslashes.
  return QDir::toNativeSeparators(files.first());
}

void show_message_box(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

int ask_with_box(QWidget* owner, const QString& caption, const QString& text,
                 const QStringList& answers) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
  box.setObjectName(QStringLiteral("QuestionBox"));
  std::vector<QPushButton*> buttons;
  // Every answer has the same role, so the buttons' order is the answers' order and a button's
  // place is its answer's index.
  for (const QString& a : answers) buttons.push_back(box.addButton(a, QMessageBox::ActionRole));
  if (!buttons.empty()) box.setDefaultButton(buttons.front());
  if (!buttons.empty()) box.setEscapeButton(buttons.back());  // Esc is the last answer
  box.exec();
  // The result is the index of the clicked answer, or -1 when no button from the list was clicked.
  for (std::size_t k = 0; k < buttons.size(); ++k)
    if (box.clickedButton() == buttons[k]) return static_cast<int>(k);
  return -1;
}

std::optional<QString> choose_plan_with_dialog(QWidget* owner, bool save,
                                               const QString& suggested) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("PlanDialog"));
  dialog.setWindowTitle(save ? QStringLiteral("保存方案") : QStringLiteral("打开方案"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("标题方案 (*.plan *.txt)"));
  // When a name is saved without a suffix, "plan" is appended.
  dialog.setDefaultSuffix(QStringLiteral("plan"));
  dialog.selectFile(suggested);
  // A cancel, or an accepted dialog with no file selected, gives no file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

}  // namespace

Services desktop_services() {
  Services s;
  s.choose_file = choose_file_with_dialog;
  s.message = show_message_box;
  // open_url drops the result of openUrl, while open_folder returns it to its caller.
  s.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  s.open_folder = [](const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path_to_qstring(folder)));
  };
  s.ask = ask_with_box;
  s.choose_plan_file = choose_plan_with_dialog;
  s.pause = [](std::chrono::milliseconds ms, std::function<void()> done) {
    // done runs on the event loop once ms have passed, with qApp as the context object.
    QTimer::singleShot(ms, qApp, std::move(done));
  };
  return s;
}

QString from_cp936(std::string_view cp936) {
  // Engine text is turned into the UTF-16 that is shown.
  return QString::fromStdU16String(filefg::shown_utf16(cp936));
}

std::string to_cp936(const QString& text) {
  // The QString goes to UTF-8 first and is then converted to engine text.
  return filefg::utf8_to_engine(text.toStdString());
}

QString path_to_qstring(const std::filesystem::path& p) {
#ifdef _WIN32
  // On Windows the path's native wide string is taken as it is.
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
  // encodeName reverses the decodeName used in path_to_qstring, so the bytes of a name survive the
  // round trip.
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

}  // namespace filefg::app
