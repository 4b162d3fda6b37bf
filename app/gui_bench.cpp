// Times one split run as the window does it: the main window offscreen, the Start handler
// with its progress panel, throttled repaints and the real one-second pause, on a book
// given on the command line. Messages go to stderr instead of a message box, and the output
// folder is not opened. Prints one line: "seconds <wall time of the run>".
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "app/startup.hpp"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filefg-gui-bench BOOK\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray book = argv[1];
  QApplication application(argc, argv);
  filefg::app::set_application_title();
  const filefg::app::Windows windows = filefg::app::create_windows();
  TFfilefg& w = *windows.Ffilefg;

  bool opened = false;
  int messages = 0;
  w.services.choose_file = [](QWidget*, const filefg::app::FileDialogRequest&) {
    return std::optional<QString>();
  };
  w.services.message = [&](QWidget*, const QString&, const QString& text) {
    ++messages;
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
  };
  w.services.open_url = [](const QUrl&) {};
  w.services.open_folder = [&](const std::filesystem::path&) { return opened = true; };

  w.Edit10->setText(
      QDir::toNativeSeparators(QFileInfo(QFile::decodeName(book)).absoluteFilePath()));
  QCoreApplication::processEvents();  // the window is up before the clock starts

  const auto start = std::chrono::steady_clock::now();
  w.Button16Click();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("seconds %.3f\n", took.count());
  return opened && messages == 0 ? 0 : 1;
}
