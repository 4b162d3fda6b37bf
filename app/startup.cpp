// Start-up: Qt's translations, the title, the two windows and their creation handlers, in
// this order.
#include "app/startup.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include "app/app_icon.hpp"

namespace filefg::app {

bool install_translations() {
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  QLocale::setDefault(chinese);  // dates and sizes in the file dialog too
  const QString beside = QCoreApplication::applicationDirPath();
  const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            beside + QStringLiteral("/translations"), beside};
  auto* translator = new QTranslator(QCoreApplication::instance());
  for (const QString& folder : folders) {
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
      return true;
  }
  delete translator;
  return false;
}

void set_application_title() {
  // The application name, not the display name: Qt appends a display name to every window
  // caption on X11, and the main window's caption is its own.
  QApplication::setApplicationName(QStringLiteral("青禾软件"));
  QApplication::setWindowIcon(app_icon());
}

Windows create_windows(const QString& book) {
  Windows w;
  w.Ffilefg = std::make_unique<TFfilefg>();
  w.Ffilefg->FormCreate();
  if (!book.isEmpty())
    w.Ffilefg->Edit10->setText(QDir::toNativeSeparators(QFileInfo(book).absoluteFilePath()));
  w.Fweb = std::make_unique<TFweb>();
  w.Fweb->FormCreate();
  w.Ffilefg->show();
  return w;
}

}  // namespace filefg::app
