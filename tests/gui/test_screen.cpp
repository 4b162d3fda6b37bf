// The main window on screens of several sizes and scales: it keeps its designed place and
// size where they fit, and otherwise lies whole inside the screen's available area, moved
// and, if it must be, drawn smaller as a whole (places, sizes and fonts) so that every
// control shows without a scroll bar. The screen and the scale come from the environment
// (QT_QPA_PLATFORM, QT_SCALE_FACTOR), and FILEFG_EXPECT_PLACEMENT says which of the three
// the window must do there.
#include <cmath>

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include "app/TFfilefg.hpp"
#include "app/placement.hpp"
#include "app/startup.hpp"

using filefg::app::fit_frame;

class ScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void fitFrame_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect design(407, 220, 585, 650);
    QTest::newRow("fits") << design << QRect(0, 0, 1920, 1080) << design;
    QTest::newRow("fits exactly") << design << QRect(407, 220, 585, 650) << design;
    QTest::newRow("past the right")
        << design << QRect(0, 0, 853, 1000) << QRect(268, 220, 585, 650);
    QTest::newRow("past the bottom")
        << design << QRect(0, 0, 1366, 728) << QRect(407, 78, 585, 650);
    QTest::newRow("past both") << design << QRect(0, 0, 853, 682) << QRect(268, 32, 585, 650);
    QTest::newRow("too high: shrunk, at the top")
        << design << QRect(0, 0, 1366, 480) << QRect(407, 0, 585, 480);
    QTest::newRow("too high: shrunk, moved left")
        << design << QRect(0, 0, 640, 480) << QRect(55, 0, 585, 480);
    QTest::newRow("too large: the whole area")
        << QRect(407, 220, 700, 650) << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480);
    QTest::newRow("area with a panel at the top left")
        << QRect(0, 0, 300, 200) << QRect(40, 30, 800, 600) << QRect(40, 30, 300, 200);
    QTest::newRow("second screen to the right")
        << design << QRect(1920, 0, 1280, 1024) << QRect(1920, 220, 585, 650);
    QTest::newRow("no area: left as it is") << design << QRect() << design;
  }
  void fitFrame() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(fit_frame(frame, available), fitted);
  }

  void windowOnThisScreen() {
    const QByteArray expect = qgetenv("FILEFG_EXPECT_PLACEMENT");
    QVERIFY2(expect == "design" || expect == "moved" || expect == "scaled", expect.constData());
    const filefg::app::Windows windows = filefg::app::create_windows();
    TFfilefg& w = *windows.Ffilefg;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    const QRect available = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    const QString seen = QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(available.width())
                             .arg(available.height());
    qInfo("%s", qPrintable(seen));
    QVERIFY2(available.contains(frame), qPrintable(seen));
    QVERIFY2(frame != w.geometry(), "the screen gives the window no frame");

    auto* area = w.findChild<QScrollArea*>();
    QVERIFY(area);
    auto bars = [area] {
      return area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible();
    };
    const QSize design(581, 621);
    if (expect == "design") {
      QCOMPARE(w.pos(), QPoint(407, 220));
      QCOMPARE(w.size(), design);
    } else if (expect == "moved") {
      QVERIFY2(w.pos() != QPoint(407, 220), qPrintable(seen));
      QCOMPARE(w.size(), design);
    } else {
      QVERIFY2(w.width() < design.width() || w.height() < design.height(), qPrintable(seen));
      QVERIFY2(w.design_scale() < 1, qPrintable(seen));
      // Every control shows whole, the last row included, and the fonts are smaller too.
      for (QWidget* c : {static_cast<QWidget*>(w.Label4), static_cast<QWidget*>(w.Label8),
                         static_cast<QWidget*>(w.Panel10), static_cast<QWidget*>(w.Button20)}) {
        const QRect in_window(c->mapTo(&w, QPoint(0, 0)), c->size());
        QVERIFY2(w.rect().contains(in_window),
                 qPrintable(c->objectName() + QLatin1Char(' ') + seen));
      }
      QVERIFY(w.Label17->font().pixelSize() < 13);
    }
    QTest::qWait(50);
    QVERIFY2(!bars(), qPrintable(seen));
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  filefg::app::set_application_title();
  ScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_screen.moc"
