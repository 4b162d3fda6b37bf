// The window's 自动识别 and 预览 buttons: where they stand, the marks they fill in, the
// message when a book shows no heading, the preview tree, and both refused during a run.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "app/TFfilefg.hpp"

#include "app/preview_dialog.hpp"
#include "app/startup.hpp"
#include "fakes.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

using filefg::test::FakeDesktop;
using filefg::test::G;
using filefg::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A book of twelve chapters "第N回", each with three lines, in code page 936.
std::string hui_book() {
  static const char* d[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  std::string s;
  for (int k = 1; k <= 12; ++k) {
    const std::string num = k <= 10 ? d[k] : std::string("十") + d[k - 10];
    s += G("第" + num + "回 标题\r\n话说天下大势。\r\n分久必合。\r\n合久必分。\r\n");
  }
  return s;
}

}  // namespace

class FindMarksTest : public QObject {
  Q_OBJECT

 private:
  filefg::app::Windows windows_;
  FakeDesktop desktop_;
  std::unique_ptr<TempDir> dir_;
  TFfilefg* w() const { return windows_.Ffilefg.get(); }
  fs::path source() const { return *dir_ / "b" / "演义.txt"; }

  void write_book(const std::string& bytes) {
    fs::create_directories(source().parent_path());
    filefg::test::write_bytes(source(), bytes);
    w()->Edit10->setText(QString::fromStdString(source().string()));
  }
  QStringList marks() const {
    return {w()->Edit15->currentText(), w()->ComboBox1->currentText(),
            w()->ComboBox2->currentText()};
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

  // Beside the Start button, which keeps its place and size.
  void buttonsStandBesideStart() {
    QCOMPARE(w()->Button16->geometry(), QRect(232, 256, 75, 33));
    QCOMPARE(w()->Button19->text(), QStringLiteral("自动识别"));
    QCOMPARE(w()->Button19->geometry(), QRect(320, 256, 75, 33));
    QCOMPARE(w()->Button20->text(), QStringLiteral("预览"));
    QCOMPARE(w()->Button20->geometry(), QRect(408, 256, 75, 33));
    QCOMPARE(w()->Button19->parentWidget(), w()->Panel10);
    QCOMPARE(w()->Button20->parentWidget(), w()->Panel10);
    // Nothing they cover: no other control of the panel meets them.
    for (QWidget* child :
         w()->Panel10->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child == w()->Button19 || child == w()->Button20 || child == w()->Panel1) continue;
      QVERIFY2(!child->geometry().intersects(w()->Button19->geometry()),
               qPrintable(child->objectName()));
      QVERIFY2(!child->geometry().intersects(w()->Button20->geometry()),
               qPrintable(child->objectName()));
    }
  }

  // 输出编码 in the free part of the check box's row: GBK or UTF-8, GBK first; it meets no
  // other control of the panel, and the designed ones keep their places (the design test).
  void outputEncodingBox() {
    QCOMPARE(w()->ComboBox3->parentWidget(), w()->Panel10);
    QCOMPARE(w()->Label20->parentWidget(), w()->Panel10);
    QCOMPARE(w()->Label20->text(), QStringLiteral("输出编码："));
    QCOMPARE(w()->ComboBox3->count(), 2);
    QCOMPARE(w()->ComboBox3->itemText(0), QStringLiteral("GBK"));
    QCOMPARE(w()->ComboBox3->itemText(1), QStringLiteral("UTF-8"));
    QCOMPARE(w()->ComboBox3->currentIndex(), 0);
    QVERIFY(!w()->ComboBox3->isEditable());
    QVERIFY(!w()->Label20->geometry().intersects(w()->ComboBox3->geometry()));
    for (QWidget* child :
         w()->Panel10->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child == w()->ComboBox3 || child == w()->Label20 || child == w()->Panel1) continue;
      QVERIFY2(!child->geometry().intersects(w()->ComboBox3->geometry()),
               qPrintable(child->objectName()));
      QVERIFY2(!child->geometry().intersects(w()->Label20->geometry()),
               qPrintable(child->objectName()));
    }
  }

  void autoFillsTheMarks() {
    write_book(hui_book());
    w()->Button19->click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QVERIFY(desktop_.messages.empty());
    QCOMPARE(marks(), (QStringList{QStringLiteral("第%回"), QString(), QString()}));
    QCOMPARE(filefg::test::read_tree(source().parent_path()).size(), std::size_t{1});
  }

  void autoWithoutHeadings_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QString>("said");
    QTest::newRow("no heading") << QByteArray::fromStdString(G("只是一段文字。\r\n没有标题。\r\n"))
                                << QStringLiteral("没有找到章节标题");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("没有找到章节标题");
    QTest::newRow("no source") << QByteArray("-")
                               << QStringLiteral("源文件不存在，请先选择源文件!");
  }
  void autoWithoutHeadings() {
    QFETCH(QByteArray, book);
    QFETCH(QString, said);
    if (book == "-")
      w()->Edit10->setText(QString::fromStdString((*dir_ / "无.txt").string()));
    else
      write_book(book.toStdString());
    const QStringList before = marks();
    w()->Button19->click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].caption, QStringLiteral("提示"));
    QCOMPARE(desktop_.messages[0].text, said);
    QCOMPARE(marks(), before);
  }

  // The preview of the marks in the fields: one row per heading they take, as a tree, each
  // with the file its lines go to, its lines and characters; nothing is written.
  void previewShowsTheTreeAndWritesNothing() {
    write_book(filefg::test::crlf(filefg::test::kWorkedBook));
    w()->ComboBox2->setCurrentText(QStringLiteral("第%部分//第%节//"));
    w()->CheckBox1->setChecked(false);
    bool shown = false;
    w()->show_preview = [&](QDialog& d) {
      shown = true;
      QVERIFY(d.isModal());
      auto* dialog = qobject_cast<filefg::app::PreviewDialog*>(&d);
      QVERIFY(dialog);
      QAbstractItemModel* m = dialog->model;
      QCOMPARE(dialog->tree->editTriggers(), QAbstractItemView::NoEditTriggers);
      auto cell = [&](const QModelIndex& parent, int row, int column) {
        return m->index(row, column, parent).data().toString();
      };
      QCOMPARE(m->rowCount(), 1);  // the volume
      const QModelIndex volume = m->index(0, 0);
      QCOMPARE(cell({}, 0, 0), QStringLiteral("第一卷 天下"));
      QCOMPARE(cell({}, 0, filefg::app::PlanModel::kLevel), QStringLiteral("1"));
      QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
      // Its one line opens the first chapter's file.
      QCOMPARE(cell({}, 0, filefg::app::PlanModel::kFile), QStringLiteral("第一章 开端.txt"));
      QCOMPARE(m->rowCount(volume), 2);  // two chapters
      QCOMPARE(cell(volume, 0, 0), QStringLiteral("第一章 开端"));
      QCOMPARE(cell(volume, 0, filefg::app::PlanModel::kLine), QStringLiteral("5"));
      QCOMPARE(cell(volume, 0, filefg::app::PlanModel::kLines), QStringLiteral("3"));
      QCOMPARE(cell(volume, 0, filefg::app::PlanModel::kChars), QStringLiteral("21"));
      const QModelIndex chapter = m->index(0, 0, volume);
      QCOMPARE(m->rowCount(chapter), 2);  // its sections
      QCOMPARE(cell(chapter, 1, filefg::app::PlanModel::kFile), QStringLiteral("第二节 经过.txt"));
      QCOMPARE(cell(volume, 1, 0), QStringLiteral("第二章 结局。众人散去"));
      QCOMPARE(dialog->summary->text().contains(QStringLiteral("将写入 4 个文件")), true);
      // The text around the selected heading, read from the book.
      QVERIFY(dialog->text->count() > 3);
    };
    w()->Button20->click();
    QTRY_VERIFY(shown);
    QVERIFY(desktop_.messages.empty());
    QCOMPARE(filefg::test::read_tree(source().parent_path()).size(), std::size_t{1});
  }

  void previewOfAnEmptyMark1() {
    write_book(hui_book());
    w()->Edit15->setCurrentText(QString());
    bool shown = false;
    w()->show_preview = [&](QDialog&) { shown = true; };
    w()->Button20->click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QTest::qWait(20);  // a dialog would be shown by now
    QVERIFY(!shown);
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, QStringLiteral("特征标志1不能为空!"));
  }

  // 开始处理 when mark 1 takes no line of the book: the question, and what each answer does.
  void questionBeforeAOneFileRun_data() {
    QTest::addColumn<int>("answer");  // the button pressed, -1: closed with Esc
    QTest::addColumn<int>("files");   // in the output folder afterwards, -1: none made
    QTest::addColumn<QString>("mark1");
    QTest::newRow("自动识别") << 0 << -1 << QStringLiteral("第%回");
    QTest::newRow("仍然分割") << 1 << 1 << QStringLiteral("第%卷");
    QTest::newRow("取消") << 2 << -1 << QStringLiteral("第%卷");
    QTest::newRow("Esc") << -1 << -1 << QStringLiteral("第%卷");
  }
  void questionBeforeAOneFileRun() {
    QFETCH(int, answer);
    QFETCH(int, files);
    QFETCH(QString, mark1);
    write_book(hui_book());
    desktop_.answer = answer;
    bool locked_while_asked = false;
    desktop_.on_question = [&] { locked_while_asked = !w()->Edit15->isEnabled(); };
    QTest::keyClick(w()->Button16, Qt::Key_Return);
    QVERIFY(filefg::test::wait_idle(*w()));
    QTRY_COMPARE(w()->Edit15->currentText(), mark1);  // 自动识别 runs once the run has ended
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(desktop_.questions.size(), std::size_t{1});
    QCOMPARE(desktop_.questions[0].caption, QStringLiteral("提示"));
    QCOMPARE(desktop_.questions[0].text,
             QStringLiteral("特征标志1“第%卷”在书中找不到任何一行，全书将写成一个文件。"));
    QCOMPARE(desktop_.question_buttons[0],
             (QStringList{QStringLiteral("自动识别"), QStringLiteral("仍然分割"),
                          QStringLiteral("取消")}));
    QVERIFY(locked_while_asked);
    const fs::path out = source().parent_path() / "演义分割数据";
    if (files < 0)
      QVERIFY(!fs::exists(out));
    else
      QCOMPARE(filefg::test::read_tree(out).size(), std::size_t(files));
    QVERIFY(desktop_.messages.empty());
  }

  // No question where mark 1 takes a line, nor where the book cannot be read (the run says
  // why).
  void noQuestionWhenTheMarksCut() {
    write_book(filefg::test::crlf(filefg::test::kWorkedBook));
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    w()->Edit10->setText(QString::fromStdString((*dir_ / "无.txt").string()));
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QVERIFY(desktop_.questions.empty());
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, QStringLiteral("源文件不存在，请先选择源文件!"));
  }

  // A chosen book whose headings the marks do not take: the hint under the marks, which
  // stay as they are; none where they take lines.
  void hintWhenTheMarksTakeNothing_data() {
    QTest::addColumn<bool>("hui");
    QTest::addColumn<QString>("hint");
    QTest::newRow("第N回 under 第%卷")
        << true << QStringLiteral("本书标题如“第一回 …”，可按“自动识别”");
    QTest::newRow("the worked book") << false << QString();
  }
  void hintWhenTheMarksTakeNothing() {
    QFETCH(bool, hui);
    QFETCH(QString, hint);
    const QStringList before = marks();
    write_book(hui ? hui_book() : filefg::test::crlf(filefg::test::kWorkedBook));
    QVERIFY(filefg::test::wait_look(*w()));
    QCOMPARE(w()->Label21->text(), hint);
    QCOMPARE(marks(), before);
    QVERIFY(desktop_.messages.empty());
    // Below the marks, above the check box, beside nothing.
    QVERIFY(w()->Label21->geometry().top() >= w()->ComboBox2->geometry().bottom());
    QVERIFY(w()->Label21->geometry().bottom() < w()->CheckBox1->geometry().top());
  }

  // 自动识别 says under the marks what they take.
  void autodetectSaysWhatItFound() {
    write_book(hui_book());
    w()->Button19Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(w()->Label21->toolTip(), QStringLiteral("第%回 12 个，如“第一回 …”"));
  }

  // 自动识别 and 预览 read the book on the worker: the click returns at once, the window's
  // timers go on meanwhile, the inputs are locked until the job's end, and a close asked
  // meanwhile waits for it.
  void jobsLeaveTheWindowFree_data() {
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("close");
    QTest::newRow("自动识别") << false << false;
    QTest::newRow("预览") << true << false;
    QTest::newRow("自动识别, closed meanwhile") << false << true;
    QTest::newRow("预览, closed meanwhile") << true << true;
  }
  void jobsLeaveTheWindowFree() {
    QFETCH(bool, preview);
    QFETCH(bool, close);
    std::string big;
    for (int k = 1; k <= 40000; ++k)
      big += G("第" + std::to_string(k) + "回 标题\r\n话说天下大势。\r\n分久必合。\r\n");
    write_book(big);
    w()->Edit15->setCurrentText(QStringLiteral("第%回"));
    QVERIFY(filefg::test::wait_look(*w()));
    w()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    bool shown = false;
    w()->show_preview = [&](QDialog&) { shown = true; };
    int ticks = 0;
    bool locked = true;
    QTimer tick;
    connect(&tick, &QTimer::timeout, w(), [&] {
      if (!w()->running()) return;
      ++ticks;
      locked = locked && !w()->Edit15->isEnabled() && !w()->Button16->isEnabled();
    });
    tick.start(1);
    (preview ? w()->Button20 : w()->Button19)->click();
    QVERIFY(w()->running());  // the click has returned; the job goes on
    if (close) QVERIFY(!w()->close());
    QVERIFY(filefg::test::wait_idle(*w()));
    tick.stop();
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    QVERIFY(locked);
    if (preview && !close) QTRY_VERIFY(shown);  // once the inputs are free again
    QTest::qWait(50);
    QCOMPARE(shown, preview && !close);  // a window closed meanwhile opens no dialog
    if (preview) {
      QCOMPARE(marks()[0], QStringLiteral("第%回"));
    } else {
      QVERIFY(w()->Label21->toolTip().startsWith(QStringLiteral("第%回 40000 个")));
    }
    QTRY_COMPARE(w()->isVisible(), !close);
    if (!close) QVERIFY(w()->Edit15->isEnabled());
  }

  // During a run (here: in its pause) neither button does anything.
  void refusedDuringARun() {
    write_book(hui_book());
    const QStringList before = marks();
    bool shown = false;
    w()->show_preview = [&](QDialog&) { shown = true; };
    bool clicked = false;
    desktop_.on_pause = [&] {
      clicked = true;
      w()->Button19Click();
      w()->Button20Click();
    };
    w()->Button16Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QVERIFY(clicked);
    QVERIFY(!shown);
    QCOMPARE(marks(), before);
    // After the run they work again.
    w()->Button19Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(w()->Edit15->currentText(), QStringLiteral("第%回"));
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  filefg::app::set_application_title();
  FindMarksTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_find_marks.moc"
