// "Begleitdateien einbeziehen" in the window: off, a search leaves WSL's sidecar files alone; on,
// the next search shows NAME with a "Begleitdatei" line whose bytes and origin are the sidecar's,
// and the setting is kept in the settings file for the next start.
#include <QtTest>

#include <QAction>
#include <QListWidget>
#include <QTableView>

#include "engine/mfsADS.h"
#include "hexdump/HexDump.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"
#include "ui/settings/IniFile.h"
#include "ui/settings/WindowSettings.h"
#include "ui/streams/OriginView.h"

class TestSidecars : public QObject {
    Q_OBJECT
private slots:
    void theMenuItemTakesSidecarsIntoTheNextSearchAndIsKept();
};

void TestSidecars::theMenuItemTakesSidecarsIntoTheNextSearchAndIsKept()
{
    QTemporaryDir config, dir;
    QVERIFY(config.isValid() && dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // As Windows writes the stream: ANSI, CR LF.
    const QByteArray zone = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/tool.zip\r\n";
    const QString tool = dir.filePath(QStringLiteral("tool.zip"));
    writeFile(tool, "PK");
    writeFile(tool + QStringLiteral(":Zone.Identifier"), zone);
    const QString tagged = dir.filePath(QStringLiteral("tagged"));
    writeFile(tagged, "t");
    if (!trySetStream(tagged, "user.comment", "x"))
        QSKIP("this file system keeps no user. attributes");

    {
        TfrmQuarvent w(QStringList{dir.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.folderTree()->SelectedFolder(), dir.path());
        QAction* option = w.sidecarsOption();
        QCOMPARE(option->text(), QStringLiteral("Begleitdateien einbeziehen"));
        QVERIFY(option->isCheckable());
        QVERIFY(!option->isChecked());  // off by default

        QVERIFY(searchToTheEnd(w));
        QCOMPARE(w.model()->rowCount(), 1);  // only the file with an attribute

        option->trigger();
        QVERIFY(searchToTheEnd(w));
        QCOMPARE(w.model()->rowCount(), 2);
        int row = 0;
        while (row < 2 && QString::fromStdString((*w.store())[row].FileName) != tool)
            ++row;
        QVERIFY(row < 2);
        w.resultList()->selectRow(row);
        QListWidget* lines = w.streamList();
        QCOMPARE(lines->count(), 1);
        QVERIFY2(lines->item(0)->text().contains(QStringLiteral(" Bytes Begleitdatei   - ")),
                 qPrintable(lines->item(0)->text()));
        QVERIFY(paneRead(w));
        QCOMPARE(w.hexDump()->DataSize(), zone.size());
        QVERIFY(w.originView()->isVisible());
        QVERIFY(w.originView()->toPlainText().contains(QStringLiteral("https://example.org/tool.zip")));
        w.close();
    }

    // Written after the keys every settings file has, and read back by the next window.
    const TMemIniFile ini(settingsFilePath());
    QCOMPARE(ini.ReadBool(QStringLiteral("Form1"), QStringLiteral("Sidecars"), false), true);
    QFile file(settingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.indexOf("Sidecars=") > text.indexOf("pnl2="), text.constData());
    TfrmQuarvent again(QStringList{dir.path()});
    QVERIFY(again.sidecarsOption()->isChecked());
}

QTEST_MAIN(TestSidecars)
#include "test_sidecars.moc"
