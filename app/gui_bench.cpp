// Times the window's jobs as the user starts them, the main window offscreen, on a book given
// on the command line:
//   filefg-gui-bench BOOK            one split run (the Start handler, its progress panel,
//                                    the real one-second pause): "seconds <wall time>"
//   filefg-gui-bench --preview BOOK  预览: from the press until the dialog stands, with the
//                                    rows and the time its tree takes to scroll a page, and
//                                    the same once more after 自动识别 (the plan's rows)
// Messages go to stderr instead of a message box, and the output folder is not opened. The
// event loop runs meanwhile, as in the program.
#include <chrono>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "app/preview_dialog.hpp"
#include "app/startup.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs an event loop until `done` holds. A loop of its own: the application's quit would
// close the window too.
void loop_until(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  loop.exec();
}

// 预览 once: the seconds until the dialog stands, its rows and the slowest page of a scroll
// through the first hundred pages of its tree.
void time_preview(TFfilefg& w, const char* what) {
  bool shown = false;
  double open_s = 0, slowest_page_ms = 0;
  std::size_t rows = 0;
  int pages = 0;
  const auto start = Clock::now();
  w.show_preview = [&](QDialog& d) {
    open_s = since(start);
    auto& dialog = static_cast<filefg::app::PreviewDialog&>(d);
    rows = dialog.editor().size();
    dialog.show();
    dialog.layout()->activate();  // laid out now, so that the tree knows its pages
    dialog.tree->doItemsLayout();
    QScrollBar* bar = dialog.tree->verticalScrollBar();
    for (; pages < 100 && bar->value() < bar->maximum(); ++pages) {
      const auto t = Clock::now();
      bar->setValue(bar->value() + bar->pageStep());
      dialog.tree->viewport()->repaint();
      slowest_page_ms = std::max(slowest_page_ms, since(t) * 1000);
    }
    shown = true;
  };
  QTimer::singleShot(0, &w, [&] { w.Button20Click(); });
  loop_until([&] { return shown || (!w.running() && since(start) > 600); });
  std::printf("%s: dialog after %.3f s, %zu headings, slowest of %d pages %.2f ms\n", what, open_s,
              rows, pages, slowest_page_ms);
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool preview = argc == 3 && std::strcmp(argv[1], "--preview") == 0;
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: filefg-gui-bench [--preview] BOOK\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray book = argv[argc - 1];
  QApplication application(argc, argv);
  filefg::app::set_application_title();
  const filefg::app::Windows windows = filefg::app::create_windows();
  TFfilefg& w = *windows.Ffilefg;
  w.show();  // as the program shows it (the preview opens over a shown window only)

  bool opened = false;
  int messages = 0;
  w.services.choose_file = [](QWidget*, const filefg::app::FileDialogRequest&) {
    return std::optional<QString>();
  };
  w.services.message = [&](QWidget*, const QString&, const QString& text) {
    ++messages;
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
  };
  w.services.ask = [](QWidget*, const QString&, const QString& text, const QStringList&) {
    std::fprintf(stderr, "question: %s (仍然分割)\n", text.toUtf8().constData());
    return 1;
  };
  w.services.open_url = [](const QUrl&) {};
  w.services.open_folder = [&](const std::filesystem::path&) { return opened = true; };

  w.Edit10->setText(
      QDir::toNativeSeparators(QFileInfo(QFile::decodeName(book)).absoluteFilePath()));

  if (preview) {
    time_preview(w, "marks");
    const auto start = Clock::now();
    QTimer::singleShot(0, &w, [&] { w.Button19Click(); });
    loop_until([&] { return !w.running(); });
    std::printf("自动识别: %.3f s\n", since(start));
    time_preview(w, "plan");
    return messages == 0 ? 0 : 1;
  }
  const auto start = Clock::now();
  QTimer::singleShot(0, &w, [&] { w.Button16Click(); });
  loop_until([&] { return !w.running() && since(start) > 0.01; });
  std::printf("seconds %.3f\n", since(start));
  return opened && messages == 0 ? 0 : 1;
}
