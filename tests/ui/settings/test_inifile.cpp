// The settings reader's lines: CR LF, LF and a lone CR each end a line, so no value read holds a
// line break (none written may), and what is read is written and read again unchanged.
#include <QtTest>

#include "ui/settings/IniFile.h"

class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void everyLineBreakEndsALine();
};

void IniFileTest::everyLineBreakEndsALine()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("a.ini"));
    auto write = [&](const QByteArray& bytes) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Found by the settings fuzzer: a value ending in CR came back without it after one save.
    write("[Form1]\r\nPath=/home/a\r\r\nOld=mac\rF2=1\n");
    const TMemIniFile first(fileName);
    QCOMPARE(first.ReadString(QStringLiteral("Form1"), QStringLiteral("Path"), QString()),
             QStringLiteral("/home/a"));
    QCOMPARE(first.ReadString(QStringLiteral("Form1"), QStringLiteral("Old"), QString()),
             QStringLiteral("mac"));
    QCOMPARE(first.ReadInteger(QStringLiteral("Form1"), QStringLiteral("F2"), 0), 1);

    write(first.Text().toUtf8());
    QCOMPARE(TMemIniFile(fileName).Text(), first.Text());
}

QTEST_MAIN(IniFileTest)
#include "test_inifile.moc"
