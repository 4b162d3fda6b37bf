// The main window and the viewer as the user finds them: the state just after start, the
// design of every control, the fixed lists, the tab order, the read-only source field, the
// Browse dialog, Qt's own texts in Chinese, Return on a button, a dropped book, the
// home-page link, and the viewer that never shows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include "app/startup.hpp"
#include "fakes.hpp"
#include "gbk.hpp"
#include "hosts.hpp"

using filefg::test::FakeDesktop;
using filefg::test::G;
using filefg::test::TempDir;

namespace {
// Set once in main, before any test slot runs. qtTextsInChinese fails on false rather than
// skipping, so a missing zh_CN translation shows up as a failure.
bool translations_installed = false;  // what start-up answered
}

namespace {

// Types each character as a key press carrying its text (QTest::keyClicks takes Latin-1
// only), to whichever widget holds the focus.
void type_text(QWidget* w, const QString& text) {
  // Each QChar becomes its own click with Qt::Key_unknown, so only the event's text reaches the
  // widget. comboLists uses this to type "第%", which QTest::keyClicks cannot send.
  for (const QChar ch : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

// Each test slot runs on windows built fresh by init and destroyed by cleanup. The fake desktop
// stands in for file dialogs, message boxes and opened links and records every request, so slots
// can count them.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Owns the main window and the viewer; assigning an empty Windows destroys both.
  filefg::app::Windows windows_;
  // Replaced with a fresh FakeDesktop in init, so the requests, messages and links one slot
  // records never count in the next slot's size checks.
  FakeDesktop desktop_;
  // The raw pointer is valid only between init and cleanup, while windows_ holds the window.
  TFfilefg* w() const { return windows_.Ffilefg.get(); }

 private slots:
  // Order matters: the new window must exist before the fresh fake desktop is installed on it.
  // Otherwise Browse, messages and links would reach the old window's desktop or the real one.
  void init() {
    windows_ = filefg::app::create_windows();
    desktop_ = FakeDesktop{};
    desktop_.install(*w());
  }
  // Drops both windows, so the next create_windows starts again from the designed state (empty
  // source field, first list items, focus on Button16).
  void cleanup() { windows_ = {}; }

  // The focus check on Button16 only holds once the window is active, hence the wait before
  // everything else.
  void justAfterStart() {
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QCOMPARE(w()->windowTitle(), QStringLiteral("青禾文件分割器-自动按章节分解文件 1.0.0"));
    QCOMPARE(w()->Edit10->text(), QString());
    QCOMPARE(w()->Edit15->currentText(), QStringLiteral("第%卷"));
    QCOMPARE(w()->ComboBox1->currentText(), QStringLiteral("第%章"));
    QCOMPARE(w()->ComboBox2->currentText(), QStringLiteral("第%部分//第%节//"));
    QVERIFY(w()->CheckBox1->isChecked());
    // Panel1 is the progress panel over Panel10; at start it must not cover the controls.
    QVERIFY(!w()->Panel1->isVisible());
    QVERIFY(w()->Button16->hasFocus());
    // The viewer window exists from the start but is not shown.
    QVERIFY(!windows_.Fweb->isVisible());
    QCOMPARE(QApplication::applicationName(), QStringLiteral("青禾软件"));
    QVERIFY(w()->isVisible());
  }

  void windowSettings() {
    QCOMPARE(w()->objectName(), QStringLiteral("Ffilefg"));
    QCOMPARE(QString::fromLatin1(w()->metaObject()->className()), QStringLiteral("TFfilefg"));
    // pos() is the widget's own origin, so it matches the design whether or not the platform adds
    // a frame.
    QCOMPARE(w()->pos(), QPoint(407, 220));  // where the frame, if any, begins
    QCOMPARE(w()->size(), QSize(581, 621));
    const Qt::WindowFlags f = w()->windowFlags();
    QVERIFY(f & Qt::WindowSystemMenuHint);
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    // pixelSize() returns -1 for a font set in points, so 13 also proves the font was set in
    // pixels.
    QCOMPARE(w()->font().pixelSize(), 13);
    for (QWidget* window :
         {static_cast<QWidget*>(w()), static_cast<QWidget*>(windows_.Fweb.get())}) {
      // QIcon::pixmap may return a smaller pixmap than asked but never a larger one, so a 128×128
      // result needs an icon image at least that large.
      const QPixmap icon = window->windowIcon().pixmap(128, 128);
      QCOMPARE(icon.size(), QSize(128, 128));
      // The icon must carry transparency and not a filled square background.
      QVERIFY(icon.hasAlphaChannel());
    }
  }

  // Panel1 fills Panel10 inside its two one-pixel bevels and stays hidden.
  void progressPanelAfterFormCreate() {
    // Two one-pixel bevels give a frame width of 2. Inside Panel10's 513×401, that leaves 513−4 =
    // 509 by 401−4 = 397 at (2,2), the geometry checked next.
    QCOMPARE(w()->Panel10->frameWidth(), 2);
    QCOMPARE(w()->Panel1->geometry(), QRect(2, 2, 509, 397));
    QVERIFY(w()->Panel1->isHidden());
    // Label1 lives on Panel1, so it is hidden and shown with the panel.
    QCOMPARE(w()->Label1->parentWidget(), static_cast<QWidget*>(w()->Panel1));
  }

  // Every control: its kind, its parent, its place and size, its text. A label has no
  // size of its own: it is as large as its text.
  void design_data() {
    // Each row's data tag is the control's object name. design() reads it back with currentDataTag
    // to find the control.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // A negative size marks a row as a label. design() then compares the label's size with its
    // sizeHint instead of a fixed size.
    const QSize label(-1, -1);
    auto row = [&](const char* name, const char* kind, const char* parent, QRect g,
                   const char* text) {
      QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(parent) << g
                          << QString::fromUtf8(text);
    };
    // Only the top-left of a label is designed. For the four field labels only the x is checked;
    // the y gives way to centring on the field.
    auto at = [&](int l, int t) { return QRect(QPoint(l, t), label); };
    row("Label6", "QLabel", "FormClient", QRect(56, 24, 448, 65), "青禾文件分割器");
    row("Panel10", "QFrame", "FormClient", QRect(24, 96, 513, 401), "");
    row("Label17", "QLabel", "Panel10", at(16, 72), "源文件：");
    row("Edit10", "QLineEdit", "Panel10", QRect(96, 64, 337, 21), "");
    row("Button17", "QPushButton", "Panel10", QRect(440, 64, 49, 25), "浏览");
    row("Label18", "QLabel", "Panel10", at(16, 104), "特征标志1：");
    row("Edit15", "QComboBox", "Panel10", QRect(96, 96, 193, 21), "第%卷");
    row("Label2", "QLabel", "Panel10", at(16, 144), "特征标志2：");
    row("ComboBox1", "QComboBox", "Panel10", QRect(96, 136, 193, 21), "第%章");
    row("Label3", "QLabel", "Panel10", at(16, 184), "特征标志3：");
    row("ComboBox2", "QComboBox", "Panel10", QRect(96, 176, 377, 21), "第%部分//第%节//");
    row("CheckBox1", "QCheckBox", "Panel10", QRect(24, 224, 177, 17), "章节用3位数字编号");
    row("Button16", "QPushButton", "Panel10", QRect(232, 256, 75, 33), "开始处理");
    row("Label9", "QLabel", "Panel10", at(24, 320),
        "本软件可按卷、章、节三级结构对一个复杂的文本文件进行分割");
    row("Label19", "QLabel", "Panel10", at(24, 348), "用%表示任意长度字符串；用?号表示定量字符");
    row("Label7", "QLabel", "Panel10", at(24, 376),
        "在处理的正文前加标志 //////，可更准确的分割文件");
    // Matches progressPanelAfterFormCreate: the panel fills Panel10 inside its bevels.
    row("Panel1", "QFrame", "Panel10", QRect(2, 2, 509, 397), "");
    row("Label1", "QLabel", "Panel1", at(24, 40), "");
    row("ProgressBar1", "QProgressBar", "Panel1", QRect(24, 64, 461, 17), "");
    row("Button18", "QPushButton", "Panel1", QRect(217, 96, 75, 25), "取消");
    // The home page comes from a macro joined to the literal by the compiler, so FILEFG_HOME_PAGE
    // has to be a string literal.
    row("Label4", "QLabel", "FormClient", at(32, 520), "主站：" FILEFG_HOME_PAGE);
    row("Label8", "QLabel", "FormClient", at(272, 520), FILEFG_SUPPORT_LINE);
  }
  void design() {
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChild searches all descendants by object name, so nested controls such as Label1 on
    // Panel1 are found too.
    auto* c = w()->findChild<QWidget*>(name);
    QVERIFY2(c, qPrintable(name));
    QCOMPARE(QString::fromLatin1(c->metaObject()->className()), kind);
    // Checks the direct parent by name, so a control moved into another container fails even when
    // its place in the window looks the same.
    QCOMPARE(c->parentWidget()->objectName(), parent);
    // A label of a field keeps its place across and is centred on the field's height.
    static const QHash<QString, QString> fields{
        {QStringLiteral("Label17"), QStringLiteral("Edit10")},
        {QStringLiteral("Label18"), QStringLiteral("Edit15")},
        {QStringLiteral("Label2"), QStringLiteral("ComboBox1")},
        {QStringLiteral("Label3"), QStringLiteral("ComboBox2")}};
    // For a field label, only x must match the design. The vertical centre may differ from the
    // field's by one pixel at most. Example: Edit10 at y 64, height 21 has centre 64+10 = 74. A
    // 16-pixel label then needs y+8 in 73..75, so y is 65 to 67.
    if (fields.contains(name)) {
      const QWidget* field = w()->findChild<QWidget*>(fields[name]);
      QVERIFY(field);
      QCOMPARE(c->x(), geometry.x());
      // Integer halving rounds down (21/2 = 10), which is part of why a one-pixel difference is
      // allowed.
      const int centre = c->y() + c->height() / 2, field_centre = field->y() + field->height() / 2;
      QVERIFY2(std::abs(centre - field_centre) <= 1,
               qPrintable(QStringLiteral("%1 vs %2").arg(centre).arg(field_centre)));
    } else {
      QCOMPARE(c->pos(), geometry.topLeft());
    }
    // Fixed-size controls have a non-negative width; rows built with at() carry −1.
    if (geometry.width() >= 0) {
      QCOMPARE(c->size(), geometry.size());
    } else {
      // A label is exactly as large as its text asks, so a larger font or longer text moves its
      // edges.
      QCOMPARE(c->size(), c->sizeHint());
    }
    // Which text is checked depends on the class: QCheckBox and QPushButton both go through
    // QAbstractButton. The QFrame panels have no text to compare.
    if (auto* l = qobject_cast<QLabel*>(c)) QCOMPARE(l->text(), text);
    if (auto* b = qobject_cast<QAbstractButton*>(c)) QCOMPARE(b->text(), text);
    if (auto* e = qobject_cast<QLineEdit*>(c)) QCOMPARE(e->text(), text);
    if (auto* cb = qobject_cast<QComboBox*>(c)) QCOMPARE(cb->currentText(), text);
    // Holds for every listed control, including those on the hidden progress panel.
    QVERIFY(c->isEnabled());
  }

  void fontsAndColours() {
    QCOMPARE(w()->Label6->font().pixelSize(), 64);
    // The title's red is read from the palette's WindowText role, the role a QLabel paints its
    // text with.
    QCOMPARE(w()->Label6->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(w()->Label4->font().pixelSize(), 13);
    QVERIFY(w()->Label4->font().bold());
    QCOMPARE(w()->Label4->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(w()->Label4->cursor().shape(), Qt::PointingHandCursor);
    for (QWidget* c : {static_cast<QWidget*>(w()->Label17), static_cast<QWidget*>(w()->Edit10),
                       static_cast<QWidget*>(w()->CheckBox1), static_cast<QWidget*>(w()->Label8)}) {
      QCOMPARE(c->font().pixelSize(), 13);
      QVERIFY(!c->font().bold());
    }
    // The checks above fix sizes in pixels and boldness; this one requires an opaque progress
    // panel.
    QVERIFY(w()->Panel1->autoFillBackground());  // it hides what lies under it
  }

  // Where the designed faces are missing, a face with Simplified Chinese takes their place.
  void fontsShowChinese() {
    // Without any Simplified Chinese face there is no fallback to check, so the test skips instead
    // of failing.
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
      QSKIP("no font with Simplified Chinese is installed");
    for (QLabel* l : {w()->Label6, w()->Label17, w()->Label9, w()->Label4}) {
      // QFontInfo reports the face actually matched, not the family requested, so this checks the
      // fallback really used.
      const QString family = QFontInfo(l->font()).family();
      QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese),
               qPrintable(l->objectName() + QStringLiteral(": ") + family));
    }
  }

  // The title keeps the designed box, and its ink lies inside it.
  void titleInkInsideItsBox() {
    // A white background means only the title's own painting counts as ink.
    QImage img(w()->Label6->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    w()->Label6->render(&img);
    int top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 100) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // Without this check, top = height and bottom = −1 would make an empty render look like a
    // failure of the wrong kind.
    QVERIFY2(bottom >= 0, "the title shows no red ink");
    // Ink on the first or last row would mean the glyphs reach, or are cut by, the edge of the
    // designed box.
    QVERIFY2(top > 0 && bottom < img.height() - 1,
             qPrintable(QStringLiteral("ink rows %1..%2").arg(top).arg(bottom)));
  }

  // Tags are object names again. ComboBox1's third item is a single blank, which runInputs expects
  // to reach the run as " ".
  void comboLists_data() {
    QTest::addColumn<QStringList>("items");
    QTest::newRow("Edit15") << QStringList{QStringLiteral("第%卷"), QStringLiteral("第%编"),
                                           QStringLiteral("第%节"), QStringLiteral("第%章"),
                                           QStringLiteral("??月??日%")};
    QTest::newRow("ComboBox1") << QStringList{QStringLiteral("第%节"), QStringLiteral("第%章"),
                                              QStringLiteral(" ")};
    QTest::newRow("ComboBox2") << QStringList{QStringLiteral("第%节"), QStringLiteral("第%部分"),
                                              QStringLiteral("第%节//第%部分//")};
  }
  // The lists are fixed: typing a text and confirming it adds nothing, and the field keeps
  // exactly what was typed, also when it begins like an item of the list.
  void comboLists() {
    QFETCH(QStringList, items);
    auto* box = w()->findChild<QComboBox*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(box);
    // Editable with NoInsert: the user may type any mark, but the list itself never grows.
    QVERIFY(box->isEditable());
    QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
    QStringList have;
    for (int i = 0; i < box->count(); ++i) have << box->itemText(i);
    QCOMPARE(have, items);

    // Key clicks go to the focused widget, so the window must be active before setFocus takes
    // effect.
    QVERIFY(QTest::qWaitForWindowActive(w()));
    box->setFocus();
    // The edit text starts empty, so "第%" is the whole typed text. Inline completion could
    // otherwise extend it to a list item that begins the same way, such as "第%卷" in Edit15.
    box->clearEditText();
    type_text(box, QStringLiteral("第%"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->currentText(), QStringLiteral("第%"));
    // Return on a NoInsert box must leave the item count as listed.
    QCOMPARE(box->count(), items.size());
  }

  // The list ends where it began, so the last Tab checks the wrap back to Button16: 11 presses in
  // all.
  void tabOrder() {
    QVERIFY(QTest::qWaitForWindowActive(w()));
    // The design's cycle, then the output encoding, EPUB, 自动识别 and 预览, and round again.
    const QList<QWidget*> order{w()->Button16,  w()->Edit10,    w()->Button17,  w()->Edit15,
                                w()->ComboBox1, w()->ComboBox2, w()->CheckBox1, w()->ComboBox3,
                                w()->CheckBox2, w()->Button19,  w()->Button20,  w()->Button16};
    QVERIFY(order[0]->hasFocus());
    for (int i = 1; i < order.size(); ++i) {
      // Each Tab goes to whatever holds the focus now, so a wrong step is reported at the index
      // where it happened.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(order[i]->hasFocus(),
               qPrintable(QStringLiteral("after %1 Tab(s) the focus is on %2")
                              .arg(i)
                              .arg(QApplication::focusWidget()
                                       ? QApplication::focusWidget()->objectName()
                                       : QStringLiteral("nothing"))));
    }
  }

  // Alt+A 自动识别, Alt+P 预览, Alt+S 开始处理, Alt+B 浏览, the captions as designed.
  void altKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("Alt+A") << int(Qt::Key_A) << QStringLiteral("Button19");
    QTest::newRow("Alt+P") << int(Qt::Key_P) << QStringLiteral("Button20");
    QTest::newRow("Alt+S") << int(Qt::Key_S) << QStringLiteral("Button16");
    QTest::newRow("Alt+B") << int(Qt::Key_B) << QStringLiteral("Button17");
  }
  // Focus is put on Edit15 so each Alt key must work from a field, not only from its own button.
  void altKeys() {
    QFETCH(int, key);
    QFETCH(QString, button);
    QVERIFY(QTest::qWaitForWindowActive(w()));
    auto* b = w()->findChild<QPushButton*>(button);
    QVERIFY(b);
    const QString caption = b->text();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    w()->Edit15->setFocus();  // from anywhere in the window
    // Exactly one click per key: a second handler or an auto-repeat would show up in the count.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(clicked.count(), 1);
    // The click may start work that finishes later; the caption is compared only after the window
    // is idle again.
    QVERIFY(filefg::test::wait_idle(*w()));
    QCOMPARE(b->text(), caption);
    // With no '&' in the caption, the Alt keys cannot come from Qt's mnemonic in the button text.
    QVERIFY(!caption.contains(QLatin1Char('&')));
  }

  // Typing, Backspace at the end, Delete at the end and at the start, and Ctrl+X: any of these
  // would change the text if the field took edits.
  void edit10RefusesTyping() {
    QVERIFY(QTest::qWaitForWindowActive(w()));
    w()->Edit10->setText(QStringLiteral("/书/演义.txt"));
    w()->Edit10->setFocus();
    QTest::keyClicks(w()->Edit10, QStringLiteral("abc"));
    QTest::keyClick(w()->Edit10, Qt::Key_Backspace);
    QTest::keyClick(w()->Edit10, Qt::Key_Delete);
    QTest::keyClick(w()->Edit10, Qt::Key_Home);
    QTest::keyClick(w()->Edit10, Qt::Key_Delete);
    QTest::keyClick(w()->Edit10, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w()->Edit10->text(), QStringLiteral("/书/演义.txt"));
  }

  // Browse: the dialog is set up anew on every press; a confirmed file replaces the field,
  // a cancel leaves it as it was.
  void browse_data() {
    // For cancel rows no answer is set on the fake desktop, and chosen stays empty.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("after");
    const QString book = QStringLiteral("/tmp/书/演义.txt");
    const QString other = QStringLiteral("/tmp/别的.txt");
    QTest::newRow("cancel, empty field") << QString() << false << QString() << QString();
    QTest::newRow("cancel, field set") << other << false << QString() << other;
    QTest::newRow("confirm, empty field") << QString() << true << book << book;
    QTest::newRow("confirm, field set") << other << true << book << book;
  }
  void browse() {
    QFETCH(QString, before);
    QFETCH(bool, confirmed);
    QFETCH(QString, chosen);
    QFETCH(QString, after);
    w()->Edit10->setText(before);
    if (confirmed) desktop_.dialog_answer = chosen;
    // A real mouse click, so the path through the button's clicked signal is tested, not only the
    // slot.
    QTest::mouseClick(w()->Button17, Qt::LeftButton);
    QCOMPARE(w()->Edit10->text(), after);
    // One dialog request per press: a press must not open the dialog twice.
    QCOMPARE(desktop_.dialog_requests.size(), std::size_t{1});
    QCOMPARE(desktop_.dialog_owner, static_cast<QWidget*>(w()));
    const filefg::app::FileDialogRequest& r = desktop_.dialog_requests[0];
    QCOMPARE(r.title, QStringLiteral("导入要处理的文件"));
    // The request carries no file name even in the "field set" rows: the field's text is not
    // offered to the dialog.
    QCOMPARE(r.file_name, QString());
    QCOMPARE(r.filter_description, QStringLiteral("导入要处理的文件(*.txt)"));
    QCOMPARE(r.filter_pattern, QStringLiteral("*.txt"));
    QVERIFY(r.existing_only);
    QVERIFY(r.resizable);
  }

  // After a file was confirmed the next press still starts with an empty name field.
  void browseAgainStartsEmpty() {
    // Button17Click is called directly, twice. The first press confirms a file, yet the second
    // request must still have an empty name.
    desktop_.dialog_answer = QStringLiteral("/tmp/演义.txt");
    w()->Button17Click();
    w()->Button17Click();
    QCOMPARE(desktop_.dialog_requests.size(), std::size_t{2});
    QCOMPARE(desktop_.dialog_requests[1].file_name, QString());
  }

  // What the run is given: the controls as they stand, in code page 936.
  void runInputs_data() {
    // A pick of −1 puts the typed text into the edit field instead of choosing an item.
    QTest::addColumn<int>("pick");  // item of the mark-2 list to pick, -1: type the text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("mark2");
    QTest::newRow("third item is one blank") << 2 << QString() << QByteArray(" ");
    QTest::newRow("deleted text is empty") << -1 << QString() << QByteArray();
    QTest::newRow("typed text") << -1 << QStringLiteral("第%回")
                                << QByteArray::fromStdString(G("第%回"));
    QTest::newRow("first item") << 0 << QString() << QByteArray::fromStdString(G("第%节"));
  }
  void runInputs() {
    QFETCH(int, pick);
    QFETCH(QString, typed);
    QFETCH(QByteArray, mark2);
    if (pick >= 0) {
      // Chosen by index, so the item's own text, such as the single blank, is what the run
      // receives.
      w()->ComboBox1->setCurrentIndex(pick);
    } else {
      // An empty typed text gives an empty mark2. This is different from the blank third item.
      w()->ComboBox1->setEditText(typed);
    }
    // The source is given as text with Chinese path parts and must come out as the same
    // std::filesystem::path built from UTF-8.
    w()->Edit10->setText(QStringLiteral("/tmp/书/演义.txt"));
    const filefg::RunInputs in = w()->run_inputs();
    QCOMPARE(QByteArray::fromStdString(in.mark2), mark2);
    QCOMPARE(in.source, std::filesystem::path(u8"/tmp/书/演义.txt"));
    QCOMPARE(in.mark1, G("第%卷"));
    QCOMPARE(in.mark3, G("第%部分//第%节//"));
    // The remaining marks stay as designed at start; only mark2 varies between rows.
    QVERIFY(in.reset_mode == filefg::ResetMode::create_after_pause);
  }

  // Qt's own texts read Chinese, whatever the system's language: the buttons of a message
  // box and the labels and buttons of Qt's file dialog.
  void qtTextsInChinese() {
    // Without Qt's zh_CN translations none of the checks below can pass, so a clear message is
    // given first.
    QVERIFY2(translations_installed, "Qt's translations for zh_CN were not found");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("x"),
                    QMessageBox::Ok, w());
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QFileDialog dialog(w());
    // Qt's own dialog is forced, because a native dialog has no Qt child widgets to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    // startsWith, because the translated captions may carry a mnemonic after the word.
    const QString open = buttons->button(QDialogButtonBox::Open)->text();
    const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    QVERIFY2(open.startsWith(QStringLiteral("打开")), qPrintable(open));
    QVERIFY2(cancel.startsWith(QStringLiteral("取消")), qPrintable(cancel));
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
      QVERIFY2(label, name);
      // A translated label is Chinese but for its mnemonic, as in "文件名称(&N)：".
      QString text = label->text();
      // Drops a one-character mnemonic in brackets, e.g. "文件名称(&N)：" becomes "文件名称：". Any Latin
      // letter left then means the label was not translated.
      text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
      QVERIFY2(!text.isEmpty() && !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
               qPrintable(QLatin1String(name) + QStringLiteral(": ") + label->text()));
    }
  }

  // Return and Enter press a focused button, as Space does.
  void returnPressesFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Return on Browse") << QStringLiteral("Button17") << int(Qt::Key_Return);
    QTest::newRow("Enter on Browse") << QStringLiteral("Button17") << int(Qt::Key_Enter);
    QTest::newRow("Space on Browse") << QStringLiteral("Button17") << int(Qt::Key_Space);
    QTest::newRow("Return on Start") << QStringLiteral("Button16") << int(Qt::Key_Return);
    QTest::newRow("Enter on Start") << QStringLiteral("Button16") << int(Qt::Key_Enter);
  }
  // Each key goes to the focused button itself. Browse must open exactly one dialog and no
  // message; Start must produce the run's message.
  void returnPressesFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QVERIFY(QTest::qWaitForWindowActive(w()));
    auto* b = w()->findChild<QPushButton*>(button);
    QVERIFY(b);
    b->setFocus();
    QVERIFY(b->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The run may report its message after the key event returns; waiting for idle keeps the count
    // from being taken too early.
    QVERIFY(filefg::test::wait_idle(*w()));
    if (b == w()->Button17) {
      QCOMPARE(desktop_.dialog_requests.size(), std::size_t{1});
      QVERIFY(desktop_.messages.empty());
    } else {
      // No book is chosen: the run says so, which shows that it started.
      QCOMPARE(desktop_.messages.size(), std::size_t{1});
      QCOMPARE(desktop_.messages[0].text, QStringLiteral("源文件不存在，请先选择源文件!"));
      QVERIFY(desktop_.dialog_requests.empty());
      // Showing the message must not leave the focus elsewhere.
      QVERIFY(w()->Button16->hasFocus());  // and the focus is where it was
    }
  }

  // A file dropped on the window becomes the source, as if chosen with Browse, and several
  // are the books of a batch; a drop holding a folder or what is no local file is refused
  // with a message and changes nothing.
  void dropBook_data() {
    // Names are joined to the temporary folder. An http: name is used as a web address as it
    // stands.
    QTest::addColumn<QStringList>("names");  // beside the temporary folder; "" is the folder
    QTest::addColumn<QString>("target");     // "window" or the name of a control
    QTest::addColumn<QString>("message");    // empty: taken
    QTest::newRow("one book") << QStringList{QStringLiteral("演义.txt")} << QStringLiteral("window")
                              << QString();
    QTest::newRow("any regular file")
        << QStringList{QStringLiteral("notes.md")} << QStringLiteral("window") << QString();
    QTest::newRow("on the mark field")
        << QStringList{QStringLiteral("演义.txt")} << QStringLiteral("Edit15") << QString();
    QTest::newRow("on the source field")
        << QStringList{QStringLiteral("演义.txt")} << QStringLiteral("Edit10") << QString();
    // Several books are a batch, the first of them in the source field.
    QTest::newRow("two books") << QStringList{QStringLiteral("演义.txt"),
                                              QStringLiteral("notes.md")}
                               << QStringLiteral("window") << QString();
    QTest::newRow("a book and a folder")
        << QStringList{QStringLiteral("演义.txt"), QString()} << QStringLiteral("window")
        << QStringLiteral("不能拖入文件夹，请拖入一个文本文件!");
    QTest::newRow("a book and a missing file")
        << QStringList{QStringLiteral("演义.txt"), QStringLiteral("gone.txt")}
        << QStringLiteral("window") << QStringLiteral("只能拖入本机上的一个文件!");
    QTest::newRow("a folder") << QStringList{QString()} << QStringLiteral("window")
                              << QStringLiteral("不能拖入文件夹，请拖入一个文本文件!");
    QTest::newRow("a missing file")
        << QStringList{QStringLiteral("gone.txt")} << QStringLiteral("window")
        << QStringLiteral("只能拖入本机上的一个文件!");
    QTest::newRow("a web address")
        << QStringList{QStringLiteral("http://example.org/a.txt")} << QStringLiteral("window")
        << QStringLiteral("只能拖入本机上的一个文件!");
  }
  void dropBook() {
    QFETCH(QStringList, names);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // Only 演义.txt and notes.md are written, so gone.txt names a file that does not exist.
    TempDir dir;
    filefg::test::write_bytes(dir / "演义.txt", "x");
    filefg::test::write_bytes(dir / "notes.md", "x");
    const QString folder = QString::fromStdString(dir.path().string());
    QList<QUrl> urls;
    for (const QString& n : names) {
      if (n.startsWith(QLatin1String("http:"))) {
        urls << QUrl(n);
      } else {
        // An empty name stands for the temporary folder itself.
        urls << QUrl::fromLocalFile(n.isEmpty() ? folder : folder + QLatin1Char('/') + n);
      }
    }
    const QString before = QStringLiteral("/tmp/别的.txt");
    w()->Edit10->setText(before);
    QWidget* on = target == QLatin1String("window") ? static_cast<QWidget*>(w())
                                                    : w()->findChild<QWidget*>(target);
    QVERIFY(on);
    // On a combo box the event goes to its line edit, where a real drop over the field lands.
    if (auto* box = qobject_cast<QComboBox*>(on)) on = box->lineEdit();

    QMimeData mime;
    mime.setUrls(urls);
    // The text part must not be taken as typed input: Edit15 is checked below to keep its item
    // even when the drop lands on it.
    mime.setText(urls.first().toString());  // file managers offer the names as text too
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    // The drag is taken on entry even in refused rows. The refusal and its message come only at
    // the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);

    // Holds in every row, including the drop on Edit15's line edit.
    QCOMPARE(w()->Edit15->currentText(), QStringLiteral("第%卷"));
    if (message.isEmpty()) {
      // The field shows the first dropped name with native separators.
      QCOMPARE(w()->Edit10->text(), QDir::toNativeSeparators(folder + QLatin1Char('/') + names[0]));
      QVERIFY(desktop_.messages.empty());
      // A single book is no batch: batch_books stays empty. Only the accepted two-book row reaches
      // size 2, matching the tooltip's count.
      QCOMPARE(w()->batch_books().size(), std::size_t(names.size() > 1 ? names.size() : 0));
      if (names.size() > 1)
        QCOMPARE(w()->Label21->toolTip(), QStringLiteral("已选 2 本书，按“开始处理”逐本分割"));
    } else {
      // A refused drop leaves the earlier source and shows exactly one message with the 提示
      // caption.
      QCOMPARE(w()->Edit10->text(), before);
      QCOMPARE(desktop_.messages.size(), std::size_t{1});
      QCOMPARE(desktop_.messages[0].text, message);
      QCOMPARE(desktop_.messages[0].caption, QStringLiteral("提示"));
    }
  }

  // A drag without files is not taken by the window.
  void dragOfTextRefused() {
    // Text alone, as when a mark is dragged from elsewhere, is not a file and must not be accepted
    // on entry.
    QMimeData mime;
    mime.setText(QStringLiteral("第%回"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  // A click on Label4 must open exactly the home page through the fake desktop. A click on Label8
  // must open nothing more.
  void homePageLink() {
    QCOMPARE(w()->Label4->text(), QStringLiteral("主站：") + QStringLiteral(FILEFG_HOME_PAGE));
    QTest::mouseClick(w()->Label4, Qt::LeftButton);
    QCOMPARE(desktop_.urls.size(), std::size_t{1});
    QCOMPARE(desktop_.urls[0], QUrl(QStringLiteral(FILEFG_HOME_PAGE)));
    QTest::mouseClick(w()->Label8, Qt::LeftButton);  // the support line is only text
    QCOMPARE(desktop_.urls.size(), std::size_t{1});
  }

  // A window smaller than its controls offers scroll bars; the controls stay where they are.
  void smallWindowScrolls() {
    // The window holds its controls in a scroll area. At the designed size neither bar shows.
    auto* area = w()->findChild<QScrollArea*>();
    QVERIFY(area);
    QVERIFY(QTest::qWaitForWindowExposed(w()));
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    w()->resize(300, 200);
    // The bars appear only after the resize has been laid out, so the test polls instead of
    // checking at once.
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QVERIFY(area->horizontalScrollBar()->isVisible());
    // The controls are scrolled, not moved or shrunk: Panel10 keeps its designed place.
    QCOMPARE(w()->Panel10->pos(), QPoint(24, 96));
  }

  void viewer() {
    TFweb& v = *windows_.Fweb;
    QCOMPARE(v.objectName(), QStringLiteral("Fweb"));
    QCOMPARE(v.windowTitle(), QStringLiteral("网页浏览"));
    QCOMPARE(v.pos(), QPoint(262, 94));
    QCOMPARE(v.size(), QSize(771, 756));
    QVERIFY(v.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(v.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The browser fills the viewer's whole client area.
    QCOMPARE(v.WebBrowser1->geometry(), v.rect());
    QVERIFY(v.WebBrowser1->source().isEmpty());
    // Nothing is loaded into the viewer at start.
    QVERIFY(v.WebBrowser1->document()->isEmpty());
  }

  void viewerNeverVisible() {
    TFweb& v = *windows_.Fweb;
    QVERIFY(!v.isVisible());
    // show, setVisible, showNormal and showMaximized are all tried. processEvents lets any
    // deferred show be handled before the last check.
    v.show();
    QVERIFY(!v.isVisible());
    v.setVisible(true);
    v.showNormal();
    v.showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(!v.isVisible());
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  // Stored before qExec so qtTextsInChinese can report a missing translation itself.
  translations_installed = filefg::app::install_translations();
  // Called before any test runs, because justAfterStart checks the application name.
  filefg::app::set_application_title();
  WindowTest test;
  // qExec runs the slots in declaration order, calls init before and cleanup after each, and
  // repeats data-driven slots once per row.
  return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
