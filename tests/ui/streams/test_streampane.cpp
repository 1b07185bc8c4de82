// The stream pane on a file that carries one stream name in two spellings (a browser's or
// ntfs-3g's `user.Zone.Identifier` and Samba's `user.DosStream.Zone.Identifier:$DATA`): two
// lines with the same stream path, each of which shows its own bytes. And on an NTFS volume
// through ntfs-3g whose device cannot be read, a stream whose size the attribute interface does
// not tell.
#include <QtTest>

#include <QListWidget>
#include <QTableView>

#include <sys/xattr.h>

#include "engine/mfsADS.h"
#include "hexdump/HexDump.h"
#include "platform/NamedStream.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/SambaValues.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"

class TestStreamPane : public QObject {
    Q_OBJECT
private slots:
    void eachSpellingShowsItsOwnBytes();
    void streamAbove64KiBOnNtfsHasNoGuessedSize();
};

void TestStreamPane::eachSpellingShowsItsOwnBytes()
{
    QTemporaryDir config, dir;
    QVERIFY(config.isValid() && dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString path = dir.filePath("both.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("main data");
    file.close();
    const QByteArray name = QFile::encodeName(path);
    const std::string plain = "plain";
    const std::string fromSamba = samba::streamValue("written through a share");
    if (setxattr(name.constData(), "user.Zone.Identifier", plain.data(), plain.size(), 0) != 0)
        QSKIP("this file system keeps no user. attributes");
    const std::string sambaAttribute = samba::streamAttribute("Zone.Identifier");
    QCOMPARE(setxattr(name.constData(), sambaAttribute.c_str(), fromSamba.data(), fromSamba.size(), 0), 0);

    TfrmQuarvent w(QStringList{dir.path()});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), dir.path());
    QVERIFY(searchToTheEnd(w));
    QCOMPARE(w.model()->rowCount(), 1);
    w.resultList()->selectRow(0);

    QListWidget* lines = w.streamList();
    QCOMPARE(lines->count(), 2);
    const TFileObject& entry = (*w.store())[0];
    QVERIFY(paneRead(w));
    QCOMPARE(w.hexDump()->DataSize(), entry.Streams[0].Size);  // the first stream at once
    QSet<qint64> shown;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(lines->item(i)->text().endsWith(path + ":Zone.Identifier:$DATA"));
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->visualItemRect(lines->item(i)).center());
        QVERIFY(paneRead(w));
        QCOMPARE(w.hexDump()->DataSize(), entry.Streams[static_cast<size_t>(i)].Size);
        shown.insert(w.hexDump()->DataSize());
    }
    QCOMPARE(shown, (QSet<qint64>{5, 23}));  // the plain bytes, and Samba's without their NUL
}

void TestStreamPane::streamAbove64KiBOnNtfsHasNoGuessedSize()
{
    QTemporaryDir config, dir;
    QVERIFY(config.isValid() && dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    NtfsVolume volume(QFile::encodeName(dir.path()).toStdString());
    if (!volume.mounted())
        QSKIP(volume.whyNot().c_str());
    volume.write("video.mp4", "main");
    volume.write("video.mp4:thumbnail", std::string(1 << 20, 'T'));
    volume.write("video.mp4:Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    QVERIFY2(volume.remount(""), volume.whyNot().c_str());
    // Where the device can be read, the scan takes such a size from it; with the image gone from
    // where the mount table names it (ntfs-3g keeps it open), nothing can tell the size.
    QVERIFY(QFile::remove(QString::fromStdString(volume.image())));
    const QString root = QFile::decodeName(QByteArray::fromStdString(volume.root()));

    TfrmQuarvent w(QStringList{root});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), root);
    QVERIFY(searchToTheEnd(w));
    QCOMPARE(w.model()->rowCount(), 1);
    const QString streams = w.model()->index(0, ResultModel::ColStreams).data().toString();
    QVERIFY2(streams.contains("thumbnail (> 64 KiB)"), qPrintable(streams));
    w.resultList()->selectRow(0);

    QListWidget* lines = w.streamList();
    QCOMPARE(lines->count(), 2);
    const int big = lines->item(0)->text().contains(":thumbnail:") ? 0 : 1;
    QVERIFY2(
        lines->item(big)->text().startsWith("Stream # " + QString::number(big + 1) + "        > 64 KiB "),
        qPrintable(lines->item(big)->text()));
    QVERIFY2(lines->item(1 - big)->text().contains("        26 Bytes "),
             qPrintable(lines->item(1 - big)->text()));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                      lines->visualItemRect(lines->item(big)).center());
    QVERIFY(paneRead(w));
    QCOMPARE(w.hexDump()->DataSize(), 0);
    QCOMPARE(w.hexDump()->Notice(), QString::fromUtf8(platform::StreamTooLargeText));
    QVERIFY(w.grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/unknownsize.png")));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                      lines->visualItemRect(lines->item(1 - big)).center());
    QVERIFY(paneRead(w));
    QCOMPARE(w.hexDump()->DataSize(), 26);
    QCOMPARE(w.hexDump()->Notice(), QString());
}

QTEST_MAIN(TestStreamPane)
#include "test_streampane.moc"
