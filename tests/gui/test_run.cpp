// Split runs started from the window: the whole worked run on disk, the messages, the
// progress panel with its text and bar, the inputs locked for the length of a run, one run at
// a time, a close during a run, and the window after a failed run.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include <QSet>

#include "app/startup.hpp"
#include "app/window_host.hpp"
#include "fakes.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "worked_book.hpp"

using filefg::test::crlf;
using filefg::test::FakeDesktop;
using filefg::test::G;
using filefg::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
  return QString::fromStdString(p.string());
}

// The real file system, except that writing a file of the given name fails.
class FailingFs : public filefg::FileSystem {
 public:
  explicit FailingFs(std::string utf8_name) : name_(std::move(utf8_name)) {}
  std::error_code write_file(const fs::path& p, std::string_view bytes) override {
    if (p.filename().string() == name_) return std::make_error_code(std::errc::no_space_on_device);
    return FileSystem::write_file(p, bytes);
  }

 private:
  std::string name_;
};

// The real file system, except that writing the file of the given name waits until the
// test opens the gate; `reached` tells that the write is waiting.
class GatedFs : public filefg::FileSystem {
 public:
  explicit GatedFs(std::string utf8_name) : name_(std::move(utf8_name)) {}
  std::error_code write_file(const fs::path& p, std::string_view bytes) override {
    if (p.filename().string() == name_) {
      reached.store(true);
      while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return FileSystem::write_file(p, bytes);
  }
  std::atomic<bool> reached{false}, open{false};

 private:
  std::string name_;
};

// Counts the events of the given types that reach an object, before the object sees them.
class EventTally : public QObject {
 public:
  EventTally(QObject* watched, std::vector<QEvent::Type> types) : types_(std::move(types)) {
    watched->installEventFilter(this);
  }
  int count = 0;
  std::function<void(QEvent*)> on_event;  // runs for every counted event

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* e) override {
    if (std::find(types_.begin(), types_.end(), e->type()) != types_.end()) {
      ++count;
      if (on_event) on_event(e);
    }
    return false;
  }

 private:
  std::vector<QEvent::Type> types_;
};

// A mouse click as the window system delivers it: queued, reaching the widget later.
void post_click(QWidget* w) {
  const QPointF at = QPointF(w->rect().center());
  const QPointF global = QPointF(w->mapToGlobal(w->rect().center()));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void post_key(QWidget* w, Qt::Key key, const QString& text) {
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

}  // namespace

class RunTest : public QObject {
  Q_OBJECT

 private:
  filefg::app::Windows windows_;
  FakeDesktop desktop_;
  std::unique_ptr<TempDir> dir_;
  TFfilefg* w() const { return windows_.Ffilefg.get(); }
  fs::path source() const { return *dir_ / "演义.txt"; }
  fs::path output() const { return *dir_ / "演义分割数据/"; }

  void write_book() {
    filefg::test::write_bytes(source(), filefg::test::crlf(filefg::test::kWorkedBook));
    w()->Edit10->setText(q(source()));
  }

 private slots:
  void init() {
    windows_ = filefg::app::create_windows();
    desktop_ = FakeDesktop{};
    desktop_.install(*w());
    dir_ = std::make_unique<TempDir>();
  }
  void cleanup() {
    windows_ = {};
    dir_.reset();
  }

  // The worked run with the default marks, started with the Start button: four files, each
  // line ending with CR LF, then the output folder opened and the panel hidden again. The
  // text is GBK unless 输出编码 says UTF-8.
  void wholeRun_data() {
    QTest::addColumn<bool>("numbering");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("chapter1");
    QTest::addColumn<QString>("section2");
    QTest::addColumn<QString>("chapter2");
    QTest::newRow("numbering clear")
        << false << false << QStringLiteral("第一卷 天下/第一章 开端.txt")
        << QStringLiteral("第一卷 天下/第一章 开端/第二节 经过.txt")
        << QStringLiteral("第一卷 天下/第二章 结局.txt");
    // Folders are numbered as their piece files are.
    QTest::newRow("numbering set")
        << true << false << QStringLiteral("第001卷 天下/第001章 开端.txt")
        << QStringLiteral("第001卷 天下/第001章 开端/第002节 经过.txt")
        << QStringLiteral("第001卷 天下/第002章 结局.txt");
    QTest::newRow("UTF-8 output") << true << true << QStringLiteral("第001卷 天下/第001章 开端.txt")
                                  << QStringLiteral("第001卷 天下/第001章 开端/第002节 经过.txt")
                                  << QStringLiteral("第001卷 天下/第002章 结局.txt");
  }
  void wholeRun() {
    QFETCH(bool, numbering);
    QFETCH(bool, utf8);
    QFETCH(QString, chapter1);
    QFETCH(QString, section2);
    QFETCH(QString, chapter2);
    write_book();
    w()->CheckBox1->setChecked(numbering);
    QCOMPARE(w()->ComboBox3->currentText(), QStringLiteral("GBK"));  // the default
    if (utf8) w()->ComboBox3->setCurrentIndex(1);
    QCOMPARE(w()->ComboBox3->currentText(), utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"));
    // The lines in the chosen encoding, each followed by CR LF.
    auto text = [&](std::initializer_list<const char*> lines) {
      if (!utf8) return crlf(lines);
      std::string s;
      for (const char* l : lines) s += std::string(l) + "\r\n";
      return s;
    };
    bool panel_shown_at_open = true;
    desktop_.on_open = [&] { panel_shown_at_open = w()->Panel1->isVisible(); };

    QTest::mouseClick(w()->Button16, Qt::LeftButton);
    QVERIFY(filefg::test::wait_idle(*w()));

    QCOMPARE(desktop_.messages.size(), std::size_t{0});
    QCOMPARE(desktop_.pauses, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
    QCOMPARE(desktop_.opened, std::vector<fs::path>{output()});
    QVERIFY(!panel_shown_at_open);
    QVERIFY(!w()->Panel1->isVisible());
    QVERIFY(!w()->running());
    const std::map<std::string, std::string> want = {
        {"演义.txt", text({"演义", "作者：某人"})},
        {chapter1.toStdString(),
         text({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。"})},
        {section2.toStdString(),
         text({"第一节 起因", "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
        {chapter2.toStdString(), text({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
    };
    QCOMPARE(filefg::test::read_tree(output()), want);
  }

  // The run's messages reach the message box in Unicode, with the caption "提示".
  void messages_data() {
    QTest::addColumn<bool>("book");
    QTest::addColumn<QString>("mark1");
    QTest::addColumn<QString>("text");
    QTest::newRow("no source chosen")
        << false << QStringLiteral("第%卷") << QStringLiteral("源文件不存在，请先选择源文件!");
    QTest::newRow("mark 1 empty") << true << QString() << QStringLiteral("特征标志1不能为空!");
  }
  void messages() {
    QFETCH(bool, book);
    QFETCH(QString, mark1);
    QFETCH(QString, text);
    if (book) write_book();
    w()->Edit15->setEditText(mark1);
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, text);
    QCOMPARE(desktop_.messages[0].caption, QStringLiteral("提示"));
    QCOMPARE(desktop_.messages[0].owner, static_cast<QWidget*>(w()));
    QVERIFY(desktop_.opened.empty());
    QVERIFY(!w()->Panel1->isVisible());
  }

  // A start request that reaches the window while a run goes on starts nothing: the run
  // pauses once, opens its folder once, and its files are whole.
  void secondStartRefused_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");
    QTest::newRow("direct call in the pause") << QStringLiteral("call") << QStringLiteral("pause");
    QTest::newRow("click queued in the pause")
        << QStringLiteral("queued") << QStringLiteral("pause");
    QTest::newRow("Space on the focused button")
        << QStringLiteral("space") << QStringLiteral("pause");
    QTest::newRow("direct call at the opening") << QStringLiteral("call") << QStringLiteral("open");
  }
  void secondStartRefused() {
    QFETCH(QString, how);
    QFETCH(QString, when);
    EventTally reached(w()->Button16, {QEvent::MetaCall, QEvent::KeyPress});
    write_book();
    w()->CheckBox1->setChecked(false);
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QVERIFY(w()->Button16->hasFocus());
    int requests = 0;
    auto start_again = [&] {
      if (requests++) return;  // once: a nested run would come back here
      if (how == QLatin1String("call")) {
        w()->Button16Click();
      } else if (how == QLatin1String("queued")) {
        QMetaObject::invokeMethod(w()->Button16, &QPushButton::click, Qt::QueuedConnection);
      } else {
        QTest::keyClick(w()->Button16, Qt::Key_Space);
      }
    };
    (when == QLatin1String("pause") ? desktop_.on_pause : desktop_.on_open) = start_again;
    QSignalSpy clicks(w()->Button16, &QPushButton::clicked);

    w()->Button16->click();
    QVERIFY(filefg::test::wait_idle(*w()));

    QCOMPARE(requests, 1);
    if (how != QLatin1String("call")) {
      QCOMPARE(reached.count, 1);   // the request did reach the button...
      QCOMPARE(clicks.count(), 1);  // ...which, locked for the run, did not take it
    }
    QCOMPARE(desktop_.pauses.size(), std::size_t{1});
    QCOMPARE(desktop_.opened.size(), std::size_t{1});
    QVERIFY(desktop_.messages.empty());
    QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
    // And once the run is over, the next start is a run again.
    desktop_.on_pause = desktop_.on_open = nullptr;
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.pauses.size(), std::size_t{2});
  }

  // Closing the window during a run: the run goes on to its end, then the window closes
  // and, being the last one, ends the program.
  void closeDuringRun_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("normal end") << false;
    QTest::newRow("failed write") << true;
  }
  void closeDuringRun() {
    QFETCH(bool, fails);
    write_book();
    w()->CheckBox1->setChecked(false);
    FailingFs failing("第二章 结局.txt");
    if (fails) w()->fs = &failing;
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    bool closed_at_once = true;
    bool visible_at_end = false;
    // The request comes in the wait before the new tree takes its place, or, when a write
    // fails before that, while the failure is shown.
    desktop_.on_pause = [&] { closed_at_once = w()->close(); };
    desktop_.on_open = [&] { visible_at_end = w()->isVisible(); };
    desktop_.on_message = [&] {
      closed_at_once = w()->close();
      visible_at_end = w()->isVisible();
    };

    // The run is started from the event loop, as a click starts it; the loop ends when the
    // last window has closed (the guard ends it otherwise, with another code).
    QTimer::singleShot(0, w(), [this] { w()->Button16Click(); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(30000);
    const int code = QApplication::exec();

    QCOMPARE(code, 0);
    QVERIFY(!closed_at_once);
    QVERIFY(visible_at_end);
    QCOMPARE(desktop_.opened.size(), std::size_t{fails ? 0u : 1u});
    QCOMPARE(desktop_.messages.size(), std::size_t{fails ? 1u : 0u});
    QVERIFY(!w()->isVisible());
    QCOMPARE(fs::exists(output()), !fails);
    if (!fails) QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
  }

  void closeWhenIdle() {
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    QVERIFY(w()->close());
    QVERIFY(!w()->isVisible());
  }

  // A run that ends with a failure after the panel was shown: the message, with the path of
  // the piece and the system's reason, comes while the panel still covers the inputs; once
  // it is closed the panel goes, the previous output is as it was, and another run can
  // start.
  void failedRun_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("label");  // the progress text while the message is shown
    QTest::newRow("preamble") << QStringLiteral("演义.txt")
                              << QStringLiteral("正在处理起始标志...");
    QTest::newRow("first chapter") << QStringLiteral("第一章 开端.txt") << QString();
    QTest::newRow("last chapter") << QStringLiteral("第二章 结局.txt") << QString();
  }
  void failedRun() {
    QFETCH(QString, failing);
    QFETCH(QString, label);
    write_book();
    w()->CheckBox1->setChecked(false);
    w()->Button16Click();  // the previous output
    QVERIFY(filefg::test::wait_idle(*w()));
    const auto previous = filefg::test::read_tree(output());
    QCOMPARE(previous.size(), std::size_t{4});
    QCOMPARE(desktop_.opened.size(), std::size_t{1});

    FailingFs failing_fs(failing.toStdString());
    w()->fs = &failing_fs;
    bool panel_during_message = false;
    QString label_during_message;
    desktop_.on_message = [&] {
      panel_during_message = w()->Panel1->isVisible();
      label_during_message = w()->Label1->text();
    };

    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));

    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    const QString text = desktop_.messages[0].text;
    QCOMPARE(desktop_.messages[0].caption, QStringLiteral("提示"));
    const QString reason =
        QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message());
    QVERIFY2(text.startsWith(QStringLiteral("无法写入文件：") + q(output())) &&
                 text.endsWith(failing + QLatin1Char('\n') + reason),
             qPrintable(text));
    if (!label.isEmpty()) QCOMPARE(label_during_message, label);
    QVERIFY(panel_during_message);
    QVERIFY(!w()->Panel1->isVisible());
    QCOMPARE(desktop_.opened.size(), std::size_t{1});
    QCOMPARE(filefg::test::read_tree(output()), previous);

    w()->fs = nullptr;
    desktop_.on_message = nullptr;
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.opened.size(), std::size_t{2});
    QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
  }

  // Where the window's runs write, and what a run that stops early leaves: the inputs are
  // checked before anything is touched, the output folder keeps the book's whole name
  // unless it ends in .txt, a heading too long for a file name is shortened, and chapter
  // 1001 keeps its number.
  void outputTree_data() {
    QTest::addColumn<QString>("name");  // the book's file name
    QTest::addColumn<bool>("folder");   // the source is a folder
    QTest::addColumn<QString>("mark1");
    QTest::addColumn<QString>("message");  // "@" is followed by the source path
    QTest::addColumn<QString>("output");   // the output folder's name
    QTest::addColumn<QString>("file");     // a file it holds after the run
    const QString old = QStringLiteral("old.txt");
    QTest::newRow("empty mark 1 keeps the earlier output")
        << QStringLiteral("演义.txt") << false << QString() << QStringLiteral("特征标志1不能为空!")
        << QStringLiteral("演义分割数据") << old;
    QTest::newRow("a folder as the source")
        << QStringLiteral("演义.txt") << true << QStringLiteral("第%卷")
        << QStringLiteral("@源文件不是普通文件：") << QStringLiteral("演义分割数据") << old;
    QTest::newRow("a book not ending in .txt")
        << QStringLiteral("演义.md") << false << QStringLiteral("第%卷") << QString()
        << QStringLiteral("演义.md分割数据") << QStringLiteral("第001卷 天下/第001章 开端.txt");
    QTest::newRow("a heading too long")
        << QStringLiteral("演义.txt") << false << QStringLiteral("第%卷") << QString()
        << QStringLiteral("演义分割数据")
        << QStringLiteral("第002卷 ") + QString(255 - 10 - 4, QLatin1Char('n')) +
               QStringLiteral(".txt");
    QTest::newRow("chapter 1001") << QStringLiteral("演义.txt") << false << QStringLiteral("第%卷")
                                  << QString() << QStringLiteral("演义分割数据")
                                  << QStringLiteral("第001卷 天下/第1001章 终.txt");
    // The book then begins with the start mark: the preamble's name is empty.
    QTest::newRow("a name that names nothing")
        << QStringLiteral("无题") << false << QStringLiteral("第%卷") << QString()
        << QStringLiteral("无题分割数据") << QStringLiteral("无题 (2).txt");
  }
  void outputTree() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, mark1);
    QFETCH(QString, message);
    QFETCH(QString, output);
    QFETCH(QString, file);
    const fs::path book = *dir_ / name.toStdString();
    if (folder) {
      fs::create_directory(book);
    } else {
      std::vector<std::string> lines = filefg::test::kWorkedBook;
      lines.insert(lines.end(),
                   {"第一千零一章 终", "a", "b", "第二卷 " + std::string(300, 'n'), "c", "d"});
      if (name == QStringLiteral("无题")) lines.insert(lines.begin(), "////");
      filefg::test::write_bytes(book, crlf(lines));
    }
    const fs::path out = *dir_ / output.toStdString();
    if (file == QLatin1String("old.txt")) {
      fs::create_directory(out);
      filefg::test::write_bytes(out / "old.txt", "old");
    }
    w()->Edit10->setText(q(book));
    w()->Edit15->setEditText(mark1);

    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));

    if (message.isEmpty()) {
      QCOMPARE(desktop_.messages.size(), std::size_t{0});
      QCOMPARE(desktop_.opened, std::vector<fs::path>{fs::path(out.string() + "/")});
    } else {
      QCOMPARE(desktop_.messages.size(), std::size_t{1});
      QString want = message;
      if (want.startsWith(QLatin1Char('@'))) want = want.mid(1) + q(book);
      QCOMPARE(desktop_.messages[0].text, want);
      QVERIFY(desktop_.opened.empty());
      QVERIFY(desktop_.pauses.empty());
    }
    const auto tree = filefg::test::read_tree(out);
    QVERIFY2(tree.count(file.toStdString()), qPrintable(file));
    if (file == QLatin1String("old.txt")) QCOMPARE(tree.size(), std::size_t{1});
  }

  // The earlier tree is deleted after the folder has opened, with the window's events
  // handled meanwhile: a timer started when the folder opens fires before the run returns.
  void oldTreeGoesWhileEventsRun() {
    write_book();
    for (int i = 0; i < 3000; ++i) {
      const fs::path f = output() / std::to_string(i / 100) / (std::to_string(i) + ".txt");
      fs::create_directories(f.parent_path());
      filefg::test::write_bytes(f, "old");
    }
    bool fired = false;
    desktop_.on_open = [&] { QTimer::singleShot(0, w(), [&] { fired = true; }); };
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QVERIFY(fired);
    QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
    QVERIFY(!fs::exists(output() / "0"));
  }

  // From the press of the Start button until the run has ended the inputs take nothing:
  // clicks and keys, given at once or queued, in the pause or at the very end of the run,
  // open no dialog and change no input; afterwards they work again, with the focus back on
  // the Start button.
  void inputsLockedDuringRun_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("when");  // "pause" or "open" (the run's last step)
    const QString pause = QStringLiteral("pause"), open = QStringLiteral("open");
    QTest::newRow("click on Browse") << QStringLiteral("click") << pause;
    QTest::newRow("click on Browse queued") << QStringLiteral("queued click") << pause;
    QTest::newRow("mouse click on Browse posted") << QStringLiteral("posted click") << pause;
    QTest::newRow("mouse click on Browse posted at the end")
        << QStringLiteral("posted click") << open;
    QTest::newRow("Space on Browse") << QStringLiteral("space") << pause;
    QTest::newRow("Return on Browse") << QStringLiteral("return") << pause;
    QTest::newRow("Space on Browse posted at the end") << QStringLiteral("posted space") << open;
    QTest::newRow("typing into mark 1") << QStringLiteral("type") << pause;
    QTest::newRow("Down on mark 2") << QStringLiteral("down") << pause;
    QTest::newRow("Space on the check box") << QStringLiteral("check") << pause;
    QTest::newRow("dropping another book") << QStringLiteral("drop") << pause;
    QTest::newRow("click on Preview queued at the end") << QStringLiteral("preview") << open;
  }
  void inputsLockedDuringRun() {
    QFETCH(QString, what);
    QFETCH(QString, when);
    write_book();
    const fs::path other = *dir_ / "别的.txt";
    filefg::test::write_bytes(other, "x");
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QVERIFY(w()->Button16->hasFocus());
    const QList<QWidget*> inputs{w()->Button16,  w()->Button17,  w()->Button19,
                                 w()->Button20,  w()->Edit15,    w()->ComboBox1,
                                 w()->ComboBox2, w()->CheckBox1, w()->ComboBox3};
    QStringList enabled_in_run;
    int previews = 0;
    w()->show_preview = [&](QDialog&) { ++previews; };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(other))});
    auto act = [&] {
      for (QWidget* c : inputs)
        if (c->isEnabled()) enabled_in_run << c->objectName();
      if (what == QLatin1String("click")) {
        QTest::mouseClick(w()->Button17, Qt::LeftButton);
      } else if (what == QLatin1String("queued click")) {
        QMetaObject::invokeMethod(w()->Button17, &QPushButton::click, Qt::QueuedConnection);
      } else if (what == QLatin1String("posted click")) {
        post_click(w()->Button17);
      } else if (what == QLatin1String("space")) {
        QTest::keyClick(w()->Button17, Qt::Key_Space);
      } else if (what == QLatin1String("return")) {
        QTest::keyClick(w()->Button17, Qt::Key_Return);
      } else if (what == QLatin1String("posted space")) {
        post_key(w()->Button17, Qt::Key_Space, QStringLiteral(" "));
      } else if (what == QLatin1String("type")) {
        QTest::keyClicks(w()->Edit15, QStringLiteral("abc"));
      } else if (what == QLatin1String("down")) {
        QTest::keyClick(w()->ComboBox1, Qt::Key_Down);
      } else if (what == QLatin1String("check")) {
        QTest::keyClick(w()->CheckBox1, Qt::Key_Space);
      } else if (what == QLatin1String("preview")) {
        QMetaObject::invokeMethod(w()->Button20, &QPushButton::click, Qt::QueuedConnection);
      } else {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w(), &drop);
      }
    };
    (when == QLatin1String("pause") ? desktop_.on_pause : desktop_.on_open) = act;

    QTest::mouseClick(w()->Button16, Qt::LeftButton);
    QVERIFY(filefg::test::wait_idle(*w()));
    QCoreApplication::processEvents();  // what is still queued now would act on the idle window

    QCOMPARE(enabled_in_run, QStringList());
    QVERIFY(desktop_.dialog_requests.empty());
    QVERIFY(desktop_.messages.empty());
    QCOMPARE(previews, 0);
    w()->show_preview = nullptr;
    QCOMPARE(w()->Edit10->text(), q(source()));
    QCOMPARE(w()->Edit15->currentText(), QStringLiteral("第%卷"));
    QCOMPARE(w()->ComboBox1->currentText(), QStringLiteral("第%章"));
    QCOMPARE(w()->ComboBox2->currentText(), QStringLiteral("第%部分//第%节//"));
    QVERIFY(w()->CheckBox1->isChecked());
    QCOMPARE(desktop_.opened.size(), std::size_t{1});
    QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
    for (QWidget* c : inputs) QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(w()->Button16->hasFocus());
    // Unlocked, the same input acts again.
    desktop_.on_pause = desktop_.on_open = nullptr;
    QTest::mouseClick(w()->Button17, Qt::LeftButton);
    QCOMPARE(desktop_.dialog_requests.size(), std::size_t{1});
  }

  // Esc, or the panel's cancel button (clicked, or pressed with Return), stops the run: the
  // output of the run before stays byte for byte, nothing is left beside it, nothing is
  // opened or said, and the window is ready again. In the body the run stops at the next
  // line; in the pause before the new tree takes the old one's place it stops there. A
  // close after the cancel closes the window once the run has stopped.
  void cancelRun_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");  // "body" (at the first body line shown) or "pause"
    const QString body = QStringLiteral("body"), pause = QStringLiteral("pause");
    QTest::newRow("Esc in the body") << QStringLiteral("esc") << body;
    QTest::newRow("cancel button in the body") << QStringLiteral("button") << body;
    QTest::newRow("Return on the cancel button") << QStringLiteral("return") << body;
    QTest::newRow("Esc in the pause, focus on the source field") << QStringLiteral("esc") << pause;
    QTest::newRow("Esc, then close") << QStringLiteral("esc close") << body;
  }
  void cancelRun() {
    QFETCH(QString, how);
    QFETCH(QString, when);
    write_book();
    w()->Button16Click();  // the run before
    QVERIFY(filefg::test::wait_idle(*w()));
    const auto before = filefg::test::read_tree(output());
    QCOMPARE(before.size(), std::size_t{4});
    auto listing = [this] {
      std::set<std::string> names;
      for (const auto& e : fs::directory_iterator(dir_->path()))
        names.insert(e.path().filename().string());
      return names;
    };
    const std::set<std::string> beside = listing();
    desktop_ = FakeDesktop{};
    desktop_.install(*w());

    // A big book under the same name: 4000 chapters of two lines.
    std::vector<std::string> big{"大书", "////", "第一卷 全"};
    for (int i = 1; i <= 4000; ++i) {
      big.push_back("第" + std::to_string(i) + "章 标题");
      big.push_back("正文一。");
      big.push_back("正文二。");
    }
    filefg::test::write_bytes(source(), crlf(big));
    // Every line is shown and lets events run, so the cancel lands at the first body line.
    w()->progress_pace.interval = std::chrono::milliseconds(0);
    w()->progress_pace.stride = 1;
    QVERIFY(QTest::qWaitForWindowActive(w()));

    int cancels = 0;
    int bar_at_cancel = -1;
    auto cancel = [&] {
      if (cancels++) return;
      bar_at_cancel = w()->ProgressBar1->value();
      if (when == QLatin1String("pause")) w()->Edit10->setFocus();
      if (how == QLatin1String("button")) {
        QTest::mouseClick(w()->Button18, Qt::LeftButton);
      } else if (how == QLatin1String("return")) {
        QVERIFY(w()->Button18->hasFocus());
        QTest::keyClick(w()->Button18, Qt::Key_Return);
      } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      }
      if (how.endsWith(QLatin1String("close"))) w()->close();
    };
    QTimer watch;  // fires whenever the run lets events run
    if (when == QLatin1String("body")) {
      connect(&watch, &QTimer::timeout, w(), [&] {
        // The window goes on during the run: the watch looks until it has cancelled once.
        if (cancels == 0 && w()->Panel1->isVisible() && !w()->Label1->text().isEmpty() &&
            w()->Label1->text().front().isDigit())
          cancel();
      });
      watch.start(0);
    } else {
      desktop_.on_pause = cancel;
    }

    QTest::mouseClick(w()->Button16, Qt::LeftButton);
    QVERIFY(filefg::test::wait_idle(*w()));
    watch.stop();

    QCOMPARE(cancels, 1);
    if (when == QLatin1String("body"))
      QVERIFY2(bar_at_cancel < 100, qPrintable(QString::number(bar_at_cancel)));
    QVERIFY(desktop_.messages.empty());
    QVERIFY(desktop_.opened.empty());
    QVERIFY(filefg::test::read_tree(output()) == before);
    QCOMPARE(listing(), beside);
    QVERIFY(!w()->running());
    QVERIFY(!w()->cancel_requested());
    QVERIFY(!w()->Panel1->isVisible());
    if (how.endsWith(QLatin1String("close"))) {
      QVERIFY(!w()->isVisible());
    } else {
      QVERIFY(w()->isVisible());
      QVERIFY(w()->Button16->isEnabled());
      QVERIFY(w()->Button16->hasFocus());
      // Ready again: the next run is whole.
      w()->progress_pace = {};
      w()->Button16Click();
      QVERIFY(filefg::test::wait_idle(*w()));
      QCOMPARE(desktop_.opened.size(), std::size_t{1});
      QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{1 + 4000});
    }
  }

  // Esc when no run goes on does nothing.
  void escapeWhenIdle() {
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QTest::keyClick(w()->Button16, Qt::Key_Escape);
    QVERIFY(!w()->cancel_requested());
    QVERIFY(w()->isVisible());
    QVERIFY(w()->Button16->hasFocus());
  }

  // The bar follows the share of lines taken and is full at the end, where the label shows
  // the last line; even the small worked book has its panel painted, full, before it goes.
  void barReachesTheEnd() {
    write_book();
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    int bar_at_open = -1;
    bool hidden_at_open = false;
    QString label_at_open;
    desktop_.on_open = [&] {
      bar_at_open = w()->ProgressBar1->value();
      label_at_open = w()->Label1->text();
      hidden_at_open = !w()->Panel1->isVisible();
    };
    int full_paints = 0;
    EventTally paints(w()->ProgressBar1, {QEvent::Paint});
    paints.on_event = [&](QEvent*) {
      if (w()->ProgressBar1->value() == 100 && w()->Panel1->isVisible()) ++full_paints;
    };

    QTest::mouseClick(w()->Button16, Qt::LeftButton);
    QVERIFY(filefg::test::wait_idle(*w()));

    QCOMPARE(bar_at_open, 100);
    QCOMPARE(label_at_open, QStringLiteral("14:全书完。"));
    QVERIFY(hidden_at_open);
    QVERIFY(full_paints > 0);
  }

  // When the file manager cannot open the output folder, a message says where the files
  // went; when it can, nothing is said.
  void folderNotOpened_data() {
    QTest::addColumn<bool>("opens");
    QTest::newRow("folder opened") << true;
    QTest::newRow("no file manager") << false;
  }
  void folderNotOpened() {
    QFETCH(bool, opens);
    write_book();
    desktop_.folder_opens = opens;
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.opened, std::vector<fs::path>{output()});
    if (opens) {
      QVERIFY(desktop_.messages.empty());
    } else {
      QCOMPARE(desktop_.messages.size(), std::size_t{1});
      QCOMPARE(desktop_.messages[0].caption, QStringLiteral("提示"));
      QCOMPARE(desktop_.messages[0].text, QStringLiteral("已写入 4 个文件：") + q(output()));
    }
    QVERIFY(!w()->Panel1->isVisible());
  }

  // The numbering option is read at the moment a piece is written: switching it during the
  // run changes the pieces written after the switch. The run waits at its first piece until
  // the box has been switched.
  void numberingReadDuringRun() {
    write_book();
    w()->CheckBox1->setChecked(false);
    GatedFs gated("演义.txt");
    w()->fs = &gated;
    w()->Button16Click();
    QVERIFY(QTest::qWaitFor([&] { return gated.reached.load(); }, 30000));
    w()->CheckBox1->setChecked(true);
    gated.open.store(true);
    QVERIFY(filefg::test::wait_idle(*w()));
    w()->fs = nullptr;
    QVERIFY(filefg::test::read_tree(output()).count("第001卷 天下/第001章 开端.txt"));
  }

  // The window goes on while the run works on its worker: the progress arrives as the run
  // goes, a timer of the window fires again and again, and the bar is painted.
  void windowLivesDuringTheRun() {
    std::vector<std::string> big{"大书", "////", "第一卷 全"};
    for (int i = 1; i <= 20000; ++i) {
      big.push_back("第" + std::to_string(i) + "章 标题");
      big.push_back("正文一。");
      big.push_back("正文二。");
    }
    filefg::test::write_bytes(source(), crlf(big));
    w()->Edit10->setText(q(source()));
    w()->progress_pace.interval = std::chrono::milliseconds(0);
    w()->progress_pace.stride = 1;
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    QSet<QString> labels;
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, w(), [&] {
      ++ticks;
      if (w()->running()) labels.insert(w()->Label1->text());
    });
    tick.start(1);
    EventTally paints(w()->ProgressBar1, {QEvent::Paint});
    w()->Button16Click();
    QVERIFY(w()->running());  // the click has returned; the run goes on
    QVERIFY(filefg::test::wait_idle(*w()));
    tick.stop();
    QVERIFY2(labels.size() >= 3, qPrintable(QString::number(labels.size())));
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(paints.count >= 2);
    QCOMPARE(desktop_.opened.size(), std::size_t{1});
  }

  // EPUB checked: the run makes one e-book beside the book and no folder; where no file
  // manager opens the book's folder, a message names the e-book. The check box lies in the
  // free part of its row, over no other control.
  void epubRun() {
    for (QWidget* child :
         w()->Panel10->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child == w()->CheckBox2 || child == w()->Panel1) continue;
      QVERIFY2(!child->geometry().intersects(w()->CheckBox2->geometry()),
               qPrintable(child->objectName()));
    }
    QVERIFY(!w()->CheckBox2->isChecked());
    write_book();
    w()->CheckBox2->setChecked(true);
    desktop_.folder_opens = false;
    QTest::mouseClick(w()->Button16, Qt::LeftButton);
    QVERIFY(filefg::test::wait_idle(*w()));
    const fs::path epub = *dir_ / "演义.epub";
    QVERIFY(fs::is_regular_file(epub));
    QVERIFY(fs::file_size(epub) > 0);
    QVERIFY(!fs::exists(output()));
    QCOMPARE(desktop_.opened.size(), std::size_t{1});
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, QStringLiteral("已写入电子书：") + q(epub));
  }

  // Several dropped books: 开始处理 splits them one after the other under one bar that only
  // moves on, asks once about the book mark 1 takes no line of, opens no folder, and ends
  // with one message of what became of each book. Each answer of the question.
  void batchOfDroppedBooks_data() {
    QTest::addColumn<int>("answer");  // 0 跳过这些书, 1 仍然分割, 2 取消
    QTest::addColumn<int>("hui_files");
    QTest::addColumn<QString>("hui_line");
    QTest::newRow("跳过这些书") << 0 << 0
                                << QStringLiteral("回目.txt：已跳过（特征标志1找不到任何一行）");
    QTest::newRow("仍然分割") << 1 << 1
                              << QStringLiteral("回目.txt：已写入 1 个文件（全书一个文件）");
    QTest::newRow("取消") << 2 << 0 << QString();
  }
  void batchOfDroppedBooks() {
    QFETCH(int, answer);
    QFETCH(int, hui_files);
    QFETCH(QString, hui_line);
    write_book();
    const fs::path hui = *dir_ / "回目.txt";
    filefg::test::write_bytes(hui, crlf({"第一回 甲", "正文", "第二回 乙", "正文"}));
    QVERIFY(w()->take_source_files({q(source()), q(hui)}));
    QCOMPARE(w()->Edit10->text(), q(source()));
    desktop_.answer = answer;
    w()->progress_pace.interval = std::chrono::milliseconds(0);
    w()->progress_pace.stride = 1;
    std::vector<int> bar;
    bool locked = true;
    QTimer tick;
    connect(&tick, &QTimer::timeout, w(), [&] {
      if (!w()->running()) return;
      if (w()->Panel1->isVisible()) bar.push_back(w()->ProgressBar1->value());
      locked = locked && !w()->Edit15->isEnabled();
    });
    tick.start(1);
    desktop_.on_pause = [&] { bar.push_back(w()->ProgressBar1->value()); };
    QTest::keyClick(w()->Button16, Qt::Key_Return);
    QVERIFY(filefg::test::wait_idle(*w()));
    tick.stop();
    QCOMPARE(desktop_.questions.size(), std::size_t{1});
    QCOMPARE(desktop_.questions[0].text,
             QStringLiteral("2 本书中有 1 本（回目.txt）特征标志1“第%卷”找不到任何一行，"
                            "将各写成一个文件。"));
    QCOMPARE(desktop_.question_buttons[0],
             (QStringList{QStringLiteral("跳过这些书"), QStringLiteral("仍然分割"),
                          QStringLiteral("取消")}));
    QVERIFY(desktop_.opened.empty());
    QVERIFY(!w()->Panel1->isVisible());
    QVERIFY(locked);
    const fs::path hui_out = *dir_ / "回目分割数据";
    if (answer == 2) {  // nothing ran, nothing is said
      QVERIFY(!fs::exists(output()));
      QVERIFY(!fs::exists(hui_out));
      QVERIFY(desktop_.messages.empty());
      return;
    }
    QCOMPARE(filefg::test::read_tree(output()).size(), std::size_t{4});
    QCOMPARE(fs::exists(hui_out) ? filefg::test::read_tree(hui_out).size() : 0,
             std::size_t(hui_files));
    QCOMPARE(desktop_.pauses.size(), std::size_t(answer == 1 ? 2 : 1));  // one a book run
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    const QStringList summary = desktop_.messages[0].text.split(QLatin1Char('\n'));
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary[1], QStringLiteral("演义.txt：已写入 4 个文件"));
    QCOMPARE(summary[2], hui_line);
    // One bar for the books: it only moves on, and a book's end is not the bar's.
    QVERIFY(!bar.empty());
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    if (answer == 1) QVERIFY2(bar.front() < 100, qPrintable(QString::number(bar.front())));
  }
};

// The run's host and view on their own: the progress text, its pace, and the panel. The
// host runs in a job of its own on a worker, as in a run.
class HostTest : public QObject {
  Q_OBJECT

 private:
  filefg::app::Windows windows_;
  TFfilefg* w() const { return windows_.Ffilefg.get(); }

  // Runs f with a host for this window on a worker thread and waits until what it showed
  // has reached the window.
  void in_job(filefg::app::ProgressPace pace,
              const std::function<void(filefg::window::WorkerHost&)>& f) {
    filefg::app::QtGuiPost post(w());
    filefg::window::JobRunner runner(post);
    filefg::app::WindowView view(*w());
    bool ended = false;
    QVERIFY(runner.start(
        [&](filefg::window::JobContext& job) {
          filefg::window::WorkerHost host(job, view, w()->numbering_option(), pace);
          f(host);
        },
        [&] { ended = true; }));
    QVERIFY(QTest::qWaitFor([&] { return ended; }, 30000));
  }

 private slots:
  void init() { windows_ = filefg::app::create_windows(); }
  void cleanup() { windows_ = {}; }

  void progressLineText_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    const QByteArray han = QByteArray::fromStdString(G("中"));
    QTest::newRow("short") << QByteArray::fromStdString(G("第一章 开端"))
                           << QStringLiteral("7:第一章 开端");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("7:");
    QTest::newRow("exactly the limit")
        << han.repeated(100) << QStringLiteral("7:") + QString(100, QChar(0x4E2D));
    // One ASCII byte first, so the limit falls in the middle of a character: that
    // character is left out whole.
    QTest::newRow("cut inside a character")
        << (QByteArray("a") + han.repeated(150))
        << QStringLiteral("7:a") + QString(99, QChar(0x4E2D)) + QStringLiteral("...");
    QTest::newRow("cut between ASCII bytes")
        << QByteArray(1000, 'x')
        << QStringLiteral("7:") + QString(200, QLatin1Char('x')) + QStringLiteral("...");
    // A four-byte character (U+00A0 in its GB18030 form) that the limit would cut after its
    // second byte is left out whole, not shown as two halves that read as other text.
    const QByteArray nbsp = QByteArray::fromStdString(G("\u00A0"));
    QTest::newRow("cut inside a four-byte character")
        << (QByteArray(198, 'x') + nbsp + QByteArray(10, 'y'))
        << QStringLiteral("7:") + QString(198, QLatin1Char('x')) + QStringLiteral("...");
  }
  void progressLineText() {
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    QCOMPARE(filefg::app::progress_line_text(7, line.toStdString()), shown);
  }

  // A line report goes out only every `stride` reports, and only when the interval has
  // passed since the last one went out.
  void linePace_data() {
    QTest::addColumn<int>("interval_ms");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("label");
    QTest::newRow("every report") << 0 << 1 << 3 << QStringLiteral("2:line 2");
    QTest::newRow("every fourth, three reports")
        << 0 << 4 << 3 << QStringLiteral("正在处理正文...");
    QTest::newRow("every fourth, nine reports") << 0 << 4 << 9 << QStringLiteral("7:line 7");
    QTest::newRow("interval not passed") << 3600000 << 1 << 50 << QStringLiteral("正在处理正文...");
  }
  void linePace() {
    QFETCH(int, interval_ms);
    QFETCH(int, stride);
    QFETCH(int, reports);
    QFETCH(QString, label);
    in_job({std::chrono::milliseconds(interval_ms), static_cast<unsigned>(stride)},
           [&](filefg::window::WorkerHost& host) {
             host.progress_text(G("正在处理正文..."));
             for (int i = 0; i < reports; ++i) {
               const std::string line = "line " + std::to_string(i);
               host.line_progress(static_cast<std::size_t>(i), 100, line);
             }
           });
    QCOMPARE(w()->Label1->text(), label);
  }

  void progressPercent_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("percent");
    QTest::newRow("first of ten") << 0 << 10 << 10;
    QTest::newRow("fifth of ten") << 4 << 10 << 50;
    QTest::newRow("last of ten") << 9 << 10 << 100;
    QTest::newRow("first of three") << 0 << 3 << 33;
    QTest::newRow("only line") << 0 << 1 << 100;
    QTest::newRow("no lines") << 0 << 0 << 100;
    QTest::newRow("past the end") << 12 << 10 << 100;
    QTest::newRow("first of a million") << 0 << 1000000 << 0;
  }
  void progressPercent() {
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, percent);
    QCOMPARE(filefg::app::progress_percent(std::size_t(index), std::size_t(count)), percent);
  }

  // A line too long for the panel ends with an ellipsis inside the panel's edge; a short
  // one is shown whole. The last line is shown whatever the pace, with the bar full.
  void lineElidedAtThePanelsEdge_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short") << QByteArray::fromStdString(G("第一章 开端")) << false;
    QTest::newRow("long Chinese") << QByteArray::fromStdString(G("中")).repeated(120) << true;
    QTest::newRow("long ASCII") << QByteArray(150, 'x') << true;
  }
  void lineElidedAtThePanelsEdge() {
    QFETCH(QByteArray, line);
    QFETCH(bool, elided);
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    in_job({std::chrono::hours(1), 1000, std::chrono::milliseconds(0)},
           [&](filefg::window::WorkerHost& host) {
             host.show_progress();
             host.line_progress(9, 10, line.toStdString());
           });
    const QString text = w()->Label1->text();
    QVERIFY2(text.startsWith(QStringLiteral("9:")), qPrintable(text));
    QCOMPARE(text.endsWith(QChar(0x2026)), elided);
    if (!elided) QCOMPARE(text, QStringLiteral("9:") + filefg::app::from_cp936(line.toStdString()));
    const int right_margin = w()->Panel1->width() - w()->Label1->geometry().right() - 1;
    QVERIFY2(right_margin >= w()->Label1->x() - 2, qPrintable(QString::number(right_margin)));
    QCOMPARE(w()->ProgressBar1->value(), 100);
  }

  // Showing the panel empties the bar and gives the cancel button the keys.
  void panelShownForARun() {
    QVERIFY(QTest::qWaitForWindowActive(w()));
    w()->ProgressBar1->setValue(70);
    in_job({}, [](filefg::window::WorkerHost& host) { host.show_progress(); });
    QCOMPARE(w()->ProgressBar1->value(), 0);
    QVERIFY(w()->Button18->hasFocus());
  }

  void panelCoversTheInputs() {
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    filefg::app::WindowView view(*w());
    view.show_panel();
    QVERIFY(w()->Panel1->isVisible());
    for (QWidget* c :
         {static_cast<QWidget*>(w()->Button16), static_cast<QWidget*>(w()->Edit10),
          static_cast<QWidget*>(w()->ComboBox2), static_cast<QWidget*>(w()->CheckBox1)}) {
      const QPoint centre = c->mapTo(w()->Panel10, c->rect().center());
      QWidget* top = w()->Panel10->childAt(centre);
      QVERIFY2(top == w()->Panel1 || w()->Panel1->isAncestorOf(top), qPrintable(c->objectName()));
    }
    view.hide_panel();
    QVERIFY(!w()->Panel1->isVisible());
  }

  // The run on its worker reads the check box as it stands.
  void numberingFollowsTheCheckBox() {
    bool before = false, after = true;
    in_job({}, [&](filefg::window::WorkerHost& host) { before = host.numbering(); });
    w()->CheckBox1->setChecked(false);
    in_job({}, [&](filefg::window::WorkerHost& host) { after = host.numbering(); });
    QVERIFY(before);
    QVERIFY(!after);
  }

  // The desktop's pause returns at once and calls its end once the time is over, the
  // window's events going on meanwhile.
  void pauseLetsEventsRun() {
    const filefg::app::Services desktop = filefg::app::desktop_services();
    int fired = 0;
    bool done = false;
    QTimer::singleShot(0, w(), [&] { ++fired; });
    desktop.pause(std::chrono::milliseconds(30), [&] { done = fired == 1; });
    QVERIFY(!done);
    QTRY_VERIFY(done);
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  filefg::app::set_application_title();
  int status = 0;
  {
    RunTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    HostTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  return status;
}

#include "test_run.moc"
