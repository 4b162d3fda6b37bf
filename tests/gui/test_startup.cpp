// The window's start: with a book given on the command line (as a desktop entry's %f gives
// it) the source field holds that book as an absolute path; with none it stays empty.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.hpp"

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void bookArgument_data() {
    QTest::addColumn<QString>("argument");  // "@" stands for the temporary folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("absolute") << QStringLiteral("@/演义 全本.txt")
                              << QStringLiteral("@/演义 全本.txt");
    QTest::newRow("relative") << QStringLiteral("书/第一部.txt")
                              << QStringLiteral("@/书/第一部.txt");
    QTest::newRow("dots") << QStringLiteral("./书/../第二部.txt") << QStringLiteral("@/第二部.txt");
  }

  void bookArgument() {
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root));
    argument.replace(QLatin1Char('@'), root);
    expected.replace(QLatin1Char('@'), root);
    const filefg::app::Windows w = filefg::app::create_windows(argument);
    QDir::setCurrent(old);
    QCOMPARE(w.Ffilefg->Edit10->text(), QDir::toNativeSeparators(expected));
  }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
