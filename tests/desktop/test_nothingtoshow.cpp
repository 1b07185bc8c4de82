// A desktop with nothing to show a folder or a web page: no file manager on the session bus, no
// program set up for folders, no browser, no helper on the PATH. "Eigenschaften", "Explorer" and
// the About box's web button then say so, each in a notice a user can act on, without naming a
// D-Bus interface or leaving the reason to GIO.
#include <QtTest>

#include <QMenuBar>

#include "dialogs/About.h"
#include "dialogs/Dialog.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/Unit1.h"

class TestNothingToShow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void propertiesAndExplorer();
    void webButton();

private:
    QTemporaryDir home_;
    QTemporaryDir tree_;
};

void TestNothingToShow::initTestCase()
{
    QVERIFY(home_.isValid() && tree_.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    for (const char* folder : {"data", "config", "system", "empty"})
        QVERIFY(QDir(home_.path()).mkdir(folder));
    const QByteArray home = QFile::encodeName(home_.path());
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_DIRS", home + "/system");
    qputenv("PATH", home + "/empty");
    writeFile(tree_.path() + "/sub/file.txt", "t");
    setStream(tree_.path() + "/sub/file.txt", "user.Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
}

void TestNothingToShow::propertiesAndExplorer()
{
    auto w = searchedWindow(tree_.path());
    QVERIFY(w);
    w->resultList()->selectRow(0);
    const struct {
        void (TfrmQuarvent::*command)();
        QString opening;
    } commands[] = {
        {&TfrmQuarvent::iPropClick, "Die Eigenschaften können nicht angezeigt werden."},
        {&TfrmQuarvent::iExploreClick, "Die Datei kann nicht im Dateimanager gezeigt werden."},
    };
    for (const auto& command : commands) {
        ModalAnswers answers;
        (w.get()->*command.command)();
        QTRY_COMPARE(answers.texts.size(), 1);
        const QString& notice = answers.texts.front();
        QVERIFY2(notice.contains(command.opening), qPrintable(notice));
        QVERIFY2(notice.contains("Es antwortet kein Dateimanager, und der Ordner " + tree_.path()
                                 + "/sub lässt sich nicht öffnen: Es ist kein Programm eingerichtet, das "
                                   "Ordner zeigt"),
                 qPrintable(notice));
        QVERIFY2(!notice.contains("freedesktop") && !notice.contains("GIO"), qPrintable(notice));
    }
}

void TestNothingToShow::webButton()
{
    TfrmQuarvent w(QStringList{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* info = w.findChild<QAction*>(QStringLiteral("iInfo"));
    QVERIFY(info);
    ModalAnswers answers({Qt::Key_Return});  // the web button
    info->trigger();
    QTRY_COMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains("Die Webadresse lässt sich nicht öffnen: " + WebAddress()
                                       + "\nEs ist kein Webbrowser eingerichtet"),
             qPrintable(answers.texts[1]));
}

int main(int argc, char** argv)
{
    runOnPrivateSessionBus(argc, argv, QEN_PRIVATE_BUS_CONFIG);
    QApplication app(argc, argv);
    TestNothingToShow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_nothingtoshow.moc"
