// The preview dialog as the user edits the plan in it: every editing key, the names and the
// tree following at once, 按预览分割 writing the very tree `filefg --headings` writes from
// the saved plan, and a plan file opened again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/TFfilefg.hpp"
#include "app/preview_dialog.hpp"
#include "app/startup.hpp"
#include "fakes.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "worked_book.hpp"

#ifndef FILEFG_CLI
#error "FILEFG_CLI must name the command line program"
#endif

using filefg::test::FakeDesktop;
using filefg::test::G;
using filefg::test::TempDir;
using Model = filefg::app::PlanModel;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kBook = {"书名",      "作者：某人", "////",     "目录",
                                        "第一章 甲", "第二章 乙",  "",                    // 0..6
                                        "第一卷 上", "第一章 甲",  "正文一",   "正文二",  // 7..10
                                        "第一节 小", "正文三",     "正文四",              // 11..13
                                        "第二章 乙", "正文五",     "正文六",   "正文七",  // 14..17
                                        "第二卷 下", "第三章 丙",  "正文八",   "正文九",  // 18..21
                                        "第三章 丙", "正文十",     "正文十一",            // 22..24
                                        "尾声",      "正文十二",   "全书完。"};           // 25..27

QString q(const fs::path& p) {
  return QString::fromStdString(p.string());
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private:
  filefg::app::Windows windows_;
  FakeDesktop desktop_;
  std::unique_ptr<TempDir> dir_;
  TFfilefg* w() const { return windows_.Ffilefg.get(); }
  fs::path book() const { return *dir_ / "书.txt"; }
  fs::path output() const { return *dir_ / "书分割数据"; }

  // Opens the preview on the marks in the fields and runs `act` in it, the dialog shown and
  // active so that its keys work.
  void in_preview(const std::function<void(filefg::app::PreviewDialog&)>& act) {
    bool shown = false;
    w()->show_preview = [&](QDialog& d) {
      auto* dialog = qobject_cast<filefg::app::PreviewDialog*>(&d);
      QVERIFY(dialog);
      d.show();
      d.activateWindow();
      QApplication::setActiveWindow(&d);  // the offscreen screen activates no new window itself
      QVERIFY(QTest::qWaitForWindowActive(&d));
      act(*dialog);
      shown = true;
      if (d.isVisible()) d.hide();
    };
    w()->Button20->click();
    QTRY_VERIFY(shown);
    w()->show_preview = nullptr;
  }
  // The row of the heading at this book line (from 0).
  static std::size_t at_line(filefg::app::PreviewDialog& d, std::size_t line) {
    return d.editor().row_at_line(line);
  }
  static QString file_of(filefg::app::PreviewDialog& d, std::size_t row) {
    return d.model->index_of(row).siblingAtColumn(Model::kFile).data(Qt::ToolTipRole).toString();
  }
  // A key as the user types it into the dialog's focused part (the tree, unless the text
  // list took the focus).
  static void press(filefg::app::PreviewDialog& d, Qt::Key k, Qt::KeyboardModifiers m) {
    QWidget* to = d.text->hasFocus() ? static_cast<QWidget*>(d.text) : d.tree;
    QTest::keyClick(to, k, m);
  }

 private slots:
  void init() {
    windows_ = filefg::app::create_windows();
    desktop_ = FakeDesktop{};
    desktop_.install(*w());
    dir_ = std::make_unique<TempDir>();
    filefg::test::write_bytes(book(), filefg::test::crlf(kBook));
    w()->Edit10->setText(q(book()));
    w()->ComboBox2->setCurrentText(QStringLiteral("第%节"));
    w()->CheckBox1->setChecked(false);
  }
  void cleanup() {
    windows_ = {};
    dir_.reset();
  }

  // Each editing key on the selected heading, and what the preview shows at once.
  void editingKeys_data() {
    QTest::addColumn<int>("line");  // the heading selected (book line from 0)
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("file");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Space leaves a heading out")
        << 11 << int(Qt::Key_Space) << 0 << false << QStringLiteral("3") << QString();
    QTest::newRow("Ctrl+2 makes a section a chapter")
        << 11 << int(Qt::Key_2) << ctrl << true << QStringLiteral("2")
        << QStringLiteral("第一卷 上/第一节 小.txt");
    QTest::newRow("Ctrl+1 makes it a volume")
        << 11 << int(Qt::Key_1) << ctrl << true << QStringLiteral("1")
        << QStringLiteral("第一节 小.txt");
    QTest::newRow("Ctrl+3 makes a chapter a section")
        << 14 << int(Qt::Key_3) << ctrl << true << QStringLiteral("3")
        << QStringLiteral("第一卷 上/第一章 甲/第二章 乙.txt");
    QTest::newRow("Ctrl+T makes it the contents entry")
        << 14 << int(Qt::Key_T) << ctrl << true << QStringLiteral("目录")
        << QStringLiteral("目录.txt");
  }
  void editingKeys() {
    QFETCH(int, line);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, kept);
    QFETCH(QString, level);
    QFETCH(QString, file);
    in_preview([&](filefg::app::PreviewDialog& d) {
      const std::size_t row = at_line(d, std::size_t(line));
      QVERIFY(row != filefg::window::kNoLine);
      d.select_row(row);
      d.tree->setFocus();
      const std::size_t files_before = d.editor().files();
      press(d, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(d.editor().row(row).kept, kept);
      const QModelIndex shown = d.model->index_of(row);
      QCOMPARE(shown.data(Qt::CheckStateRole).toInt(), int(kept ? Qt::Checked : Qt::Unchecked));
      QCOMPARE(shown.siblingAtColumn(Model::kLevel).data().toString(), level);
      QCOMPARE(file_of(d, row), file);
      QCOMPARE(d.selected_row(), row);  // the selection stays on the heading
      if (!kept) QCOMPARE(d.editor().files(), files_before - 1);
    });
    QVERIFY(filefg::test::read_tree(dir_->path()).size() == 1);  // nothing written
  }

  // 添加标题 (Ctrl+N): the selected line of the text under the tree becomes a heading at the
  // level of the heading it is shown around.
  void addHeadingFromTheText() {
    in_preview([&](filefg::app::PreviewDialog& d) {
      d.select_row(at_line(d, 22));  // the second 第三章 丙: its text reaches 尾声
      QCOMPARE(d.text->count(), int(filefg::app::PreviewDialog::kBefore + 1 + 5));
      const int epilogue =
          25 - int(d.editor().row(at_line(d, 22)).line) + int(filefg::app::PreviewDialog::kBefore);
      QVERIFY(d.text->item(epilogue)->text().endsWith(QStringLiteral("尾声")));
      d.text->setCurrentRow(epilogue);
      d.text->setFocus();
      press(d, Qt::Key_N, Qt::ControlModifier);
      const std::size_t row = at_line(d, 25);
      QVERIFY(row != filefg::window::kNoLine);
      QCOMPARE(d.selected_row(), row);
      QCOMPARE(d.model->index_of(row).data().toString(), QStringLiteral("尾声"));
      QCOMPARE(file_of(d, row), QStringLiteral("第二卷 下/尾声.txt"));
      // The heading before it now ends where it begins.
      QCOMPARE(d.model->index_of(at_line(d, 22)).siblingAtColumn(Model::kLines).data().toString(),
               QStringLiteral("3"));
    });
  }

  // 按预览分割 (Ctrl+Return) after an edit and 保存方案 (Ctrl+S): the window's run by the
  // edited plan writes the very tree `filefg --headings` writes from the saved file.
  void splitByPreviewAsTheCommandLine_data() {
    QTest::addColumn<bool>("numbering");
    QTest::newRow("numbered") << true;
    QTest::newRow("as the headings read") << false;
  }
  void splitByPreviewAsTheCommandLine() {
    QFETCH(bool, numbering);
    w()->CheckBox1->setChecked(numbering);
    const fs::path plan = *dir_ / "书.plan";
    desktop_.plan_file = q(plan);
    in_preview([&](filefg::app::PreviewDialog& d) {
      d.select_row(at_line(d, 11));
      d.tree->setFocus();
      press(d, Qt::Key_Space, Qt::NoModifier);
      press(d, Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(desktop_.plan_requests, std::vector<bool>{true});
      QVERIFY2(d.note->text().startsWith(QStringLiteral("方案已保存")), qPrintable(d.note->text()));
      press(d, Qt::Key_Return, Qt::ControlModifier);
      QVERIFY(d.split_requested());
    });
    QTRY_VERIFY(w()->running());
    QVERIFY(filefg::test::wait_idle(*w()));
    QVERIFY(desktop_.questions.empty());  // a run by plan asks nothing of the marks
    const auto by_window = filefg::test::read_tree(output());
    QVERIFY(!by_window.empty());
    for (const auto& [path, bytes] : by_window)
      QVERIFY2(path.find("第一节") == std::string::npos, path.c_str());  // left out
    fs::remove_all(output());
    QProcess cli;
    QStringList args{QStringLiteral("--headings"), q(plan)};
    if (!numbering) args << QStringLiteral("--no-number");
    args << q(book());
    cli.start(QStringLiteral(FILEFG_CLI), args);
    QVERIFY(cli.waitForFinished(30000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QCOMPARE(filefg::test::read_tree(output()), by_window);
  }

  // 打开方案 (Ctrl+O): the plan file's rows replace the preview's, and a file that does not
  // fit the book is refused with its reason, the rows as they were.
  void openPlan() {
    const fs::path plan = *dir_ / "手写.plan";
    filefg::test::write_bytes(plan, "# 手写\n8\t1\t第一卷 上\n26\t2\t尾声\n");
    desktop_.plan_file = q(plan);
    in_preview([&](filefg::app::PreviewDialog& d) {
      press(d, Qt::Key_O, Qt::ControlModifier);
      QCOMPARE(d.editor().size(), std::size_t{2});
      QCOMPARE(d.model->rowCount(), 1);
      QCOMPARE(file_of(d, at_line(d, 25)), QStringLiteral("第一卷 上/尾声.txt"));
      filefg::test::write_bytes(plan, "8\t1\n999\t2\n");
      press(d, Qt::Key_O, Qt::ControlModifier);
      QVERIFY(!d.note->text().isEmpty());
      QCOMPARE(d.editor().size(), std::size_t{2});
    });
  }

  // After 自动识别 the preview opens on the book's heading plan, which the contents entry
  // and every heading of the book are rows of.
  void previewOfThePlanAfterAutodetect() {
    w()->Button19Click();
    QVERIFY(filefg::test::wait_idle(*w()));
    in_preview([&](filefg::app::PreviewDialog& d) {
      QVERIFY(d.editor().size() > 0);
      QVERIFY(at_line(d, 25) != filefg::window::kNoLine ||
              at_line(d, 22) != filefg::window::kNoLine);
    });
  }

  // Marks that take no line leave nothing to edit: the preview opens on the book's heading
  // plan instead, the marks in the fields as they were.
  void previewOfThePlanWhereTheMarksTakeNothing() {
    const QStringList none = {QStringLiteral("第%回"), QStringLiteral("第%折"),
                              QStringLiteral("第%出")};
    w()->Edit15->setCurrentText(none[0]);
    w()->ComboBox1->setCurrentText(none[1]);
    w()->ComboBox2->setCurrentText(none[2]);
    in_preview([&](filefg::app::PreviewDialog& d) {
      QVERIFY(d.editor().size() > 0);
      // This small book's plan takes its chapters (as `filefg --plan` lists them).
      QVERIFY(at_line(d, 8) != filefg::window::kNoLine);   // 第一章 甲
      QVERIFY(at_line(d, 19) != filefg::window::kNoLine);  // 第三章 丙
      QVERIFY(at_line(d, 25) != filefg::window::kNoLine);  // 尾声
    });
    QCOMPARE((QStringList{w()->Edit15->currentText(), w()->ComboBox1->currentText(),
                          w()->ComboBox2->currentText()}),
             none);
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  filefg::app::set_application_title();
  PreviewTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_preview.moc"
