// The program's entry: the application with Qt's own texts in Chinese, its title, the main
// window and the hidden viewer, then the event loop until the main window closes. Nothing is
// read at start and nothing is written at the end. `filefg-gui BOOK` starts with BOOK as the
// source file.
#include <QApplication>

#include "app/startup.hpp"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  filefg::app::install_translations();
  filefg::app::set_application_title();
  const QStringList arguments = QApplication::arguments();
  const filefg::app::Windows windows =
      filefg::app::create_windows(arguments.size() > 1 ? arguments.at(1) : QString());
  return QApplication::exec();
}
