// The window on NTFS volumes read directly: an image file opened through "Programm", with one
// stream above the 64 KiB that the attribute interface reads, and a folder on a kernel NTFS mount
// whose device is such an image. Rows carry the image's or the mounted paths and exact sizes, the
// stream pane dumps and saves a stream's bytes from the volume, and every change is refused with
// the read-only notice, the image the same byte for byte afterwards.
// The volume is made with mkntfs and written through ntfs-3g (tests/support/NtfsVolume.h).
#include <QtTest>

#include <QAction>
#include <QCryptographicHash>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>

#include "engine/DirectVolume.h"
#include "engine/FolderCheck.h"
#include "engine/mfsADS.h"
#include "hexdump/HexDump.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/NtfsVolume.h"
#include "tests/ui/SearchedWindow.h"
#include "tools/EngineText.h"
#include "ui/FileActions.h"
#include "ui/SearchRun.h"
#include "ui/Unit1.h"
#include "ui/streams/StreamMenu.h"

namespace {

const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/setup.exe\r\n";

std::string randomBytes(size_t size)
{
    std::string out(size, '\0');
    std::mt19937 random(7);
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

const std::string bigStream = randomBytes(100 * 1024);

QByteArray checksum(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

std::vector<std::string> rowPaths(const TfrmQuarvent& w)
{
    std::vector<std::string> paths;
    for (int row = 0; row < w.store()->Count(); ++row)
        paths.push_back((*w.store())[row].FileName);
    return paths;
}

int rowOf(const TfrmQuarvent& w, const std::string& path)
{
    const std::vector<std::string> paths = rowPaths(w);
    const auto at = std::find(paths.begin(), paths.end(), path);
    return at == paths.end() ? -1 : static_cast<int>(at - paths.begin());
}

void selectRows(TfrmQuarvent& w, const std::vector<int>& rows)
{
    w.resultList()->clearSelection();
    for (const int row : rows)
        w.resultList()->selectionModel()->select(w.model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

class TestNtfsImage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anImageIsSearchedAndStaysUnchanged();
    void aKernelMountListsTheMountedPaths();
    void largeStreamsOnNtfs3gComeFromTheDevice();
    void aHibernatedVolumeIsToldOnceAfterTheSearch();

private:
    // A window on the temporary folder, shown and active.
    std::unique_ptr<TfrmQuarvent> window();

    QTemporaryDir temp_;
    std::string image_;
};

void TestNtfsImage::initTestCase()
{
    QVERIFY(temp_.isValid());
    NtfsVolume volume(toEngineText(temp_.path()));
    if (!volume.mounted())
        QSKIP(volume.whyNot().c_str());
    QDir().mkpath(QString::fromStdString(volume.path("Users/Me")));
    volume.write("Users/Me/setup.exe", "MZ");
    volume.write("Users/Me/setup.exe:Zone.Identifier", zoneText);
    volume.write("Users/Me/big.bin", "data");
    volume.write("Users/Me/big.bin:big", bigStream);
    volume.unmount();
    image_ = volume.image();
}

std::unique_ptr<TfrmQuarvent> TestNtfsImage::window()
{
    auto w = std::make_unique<TfrmQuarvent>(QStringList{temp_.path()});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

void TestNtfsImage::anImageIsSearchedAndStaysUnchanged()
{
    const QByteArray before = checksum(image_);
    auto w = window();
    QVERIFY(w);
    QSignalSpy finished(w.get(), &TfrmQuarvent::searchFinished);
    {
        ModalAnswers answers({}, {{QString::fromStdString(image_), {}}});
        w->findChild<QAction*>(QStringLiteral("iOpenImage"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
        QCOMPARE(answers.texts.size(), 1);  // the file dialog, and no notice
    }

    const std::string root = image_ + "@0//Users/Me/";
    QCOMPARE(rowPaths(*w), (std::vector<std::string>{root + "big.bin", root + "setup.exe"}));
    const TFileObject& big = (*w->store())[0];
    QCOMPARE(big.Streams.size(), size_t{1});
    QCOMPARE(big.Streams[0].Size, int64_t(bigStream.size()));

    // The stream pane dumps the stream from the volume, and saves it whole.
    selectRows(*w, {0});
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), qint64(bigStream.size()));
    const QString saved = temp_.filePath(QStringLiteral("saved.bin"));
    {
        ModalAnswers answers({}, {{saved, {}}});
        w->streamList()->setCurrentRow(0);
        w->findChild<QAction*>(QStringLiteral("iSaveStream"))->trigger();
        QVERIFY(workToTheEnd(*w));
    }
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    QCOMPARE(savedFile.readAll().toStdString() == bigStream, true);

    // Every change is refused before anything is asked or started.
    const QString notice = fromEngineText(ReadOnlyVolumeNotice());
    const int setup = rowOf(*w, root + "setup.exe");
    const std::vector<std::function<void()>> changes{
        [&] { w->iADSDelClick(); },
        [&] { w->iDeleteFileClick(); },
        [&] {
            w->streamList()->setCurrentRow(0);
            w->findChild<QAction*>(QStringLiteral("iDelStream"))->trigger();
        },
    };
    for (const auto& change : changes) {
        selectRows(*w, {setup});
        QVERIFY(paneRead(*w));
        ModalAnswers answers;
        change();
        QVERIFY(workToTheEnd(*w));
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts.front().contains(notice), qPrintable(answers.texts.front()));
    }
    // A file that lives only inside the image has no path a program could open.
    {
        selectRows(*w, {setup});
        ModalAnswers answers;
        w->iOPenStdClick();
        QCOMPARE(answers.texts.size(), 1);
    }
    QCOMPARE(w->store()->Count(), 2);
    QCOMPARE((*w->store())[setup].Streams.size(), size_t{1});
    QCOMPARE(checksum(image_), before);

    // Not an image: said, and the results stay.
    ModalAnswers answers;
    w->searchImage(temp_.filePath(QStringLiteral("missing.img")));
    QCOMPARE(answers.texts.size(), 1);
    QCOMPARE(w->store()->Count(), 2);
}

void TestNtfsImage::aKernelMountListsTheMountedPaths()
{
    // What the mount table would say of /mnt/win, mounted by the kernel's driver (which shows no
    // streams), with the image as its device.
    platform::MountedVolume mount;
    mount.fileSystem = "ntfs3";
    mount.source = image_;
    mount.mountPoint = "/mnt/win";
    mount.pathInside = "/Users";
    mount.ntfs = true;
    mount.streams = platform::StreamSource::Device;
    const FolderCheck check = CheckVolume(mount, false, platform::VolumeImage{image_, 0});
    QCOMPARE(check.Kind, FolderKind::NtfsDevice);
    QVERIFY(SearchRun::folderProblem("/mnt/win/Users", check).isEmpty());

    auto w = window();
    QVERIFY(w);
    QSignalSpy finished(w.get(), &TfrmQuarvent::searchFinished);
    ModalAnswers answers;
    w->findChild<SearchRun*>()->start("/mnt/win/Users", check, false);
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(answers.texts, QStringList());
    QCOMPARE(rowPaths(*w),
             (std::vector<std::string>{"/mnt/win/Users/Me/big.bin", "/mnt/win/Users/Me/setup.exe"}));
    QCOMPARE((*w->store())[0].Streams[0].Size, int64_t(bigStream.size()));

    // The device cannot be read: the search ends with the reason, not with "no hits".
    FolderCheck gone = check;
    gone.Image->path = toEngineText(temp_.filePath(QStringLiteral("gone.img")));
    w->findChild<SearchRun*>()->start("/mnt/win/Users", gone, false);
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 1; }, 60000));
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(answers.texts.front().contains(QStringLiteral("gone.img")));
    QCOMPARE(w->store()->Count(), 0);
}

void TestNtfsImage::largeStreamsOnNtfs3gComeFromTheDevice()
{
    QTemporaryDir folder;
    NtfsVolume volume(toEngineText(folder.path()));
    if (!volume.mounted())
        QSKIP(volume.whyNot().c_str());
    volume.write("big.bin", "data");
    volume.write("big.bin:big", bigStream);
    // As a desktop mounts a partition where the machine gives a loop device, else the image file.
    volume.attachLoopDevice();
    QVERIFY2(volume.remount(""), volume.whyNot().c_str());

    ModalAnswers answers;
    auto w = searchedWindow(QString::fromStdString(volume.root()));
    QVERIFY(w);
    QCOMPARE(rowPaths(*w), std::vector<std::string>{volume.path("big.bin")});
    QCOMPARE((*w->store())[0].Streams[0].Size, int64_t(bigStream.size()));
    selectRows(*w, {0});
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), qint64(bigStream.size()));
    w.reset();
    volume.unmount();
}

void TestNtfsImage::aHibernatedVolumeIsToldOnceAfterTheSearch()
{
    QTemporaryDir folder;
    NtfsVolume volume(toEngineText(folder.path()));
    if (!volume.mounted())
        QSKIP(volume.whyNot().c_str());
    // What Windows leaves on a volume it hibernated (or shut down with fast start-up).
    volume.write("hiberfil.sys", "hibr" + std::string(8188, '\0'));
    volume.write("setup.exe", "MZ");
    volume.write("setup.exe:Zone.Identifier", zoneText);
    volume.unmount();
    // ntfs-3g itself takes the volume for hibernated.
    QProcess ntfs3g;
    ntfs3g.setProcessChannelMode(QProcess::MergedChannels);
    ntfs3g.start("ntfs-3g", {QString::fromStdString(volume.image()), QString::fromStdString(volume.root())});
    QVERIFY(ntfs3g.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(ntfs3g.readAll());
    if (ntfs3g.exitCode() == 0)
        QProcess::execute("fusermount", {"-u", QString::fromStdString(volume.root())});
    QVERIFY2(said.contains("Windows is hibernated"), qPrintable(said));

    auto w = window();
    QVERIFY(w);
    QSignalSpy finished(w.get(), &TfrmQuarvent::searchFinished);
    ModalAnswers answers;
    w->searchImage(QString::fromStdString(volume.image()));
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(rowPaths(*w), std::vector<std::string>{volume.image() + "@0//setup.exe"});
    platform::ntfs::VolumeState hibernated;
    hibernated.hibernated = true;
    const std::vector<std::string> lines = platform::ntfs::stateWarnings(hibernated);
    QCOMPARE(lines.size(), size_t{1});
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts.front().contains(fromEngineText(volume.image() + "@0/: " + lines.front())),
             qPrintable(answers.texts.front()));
}

QTEST_MAIN(TestNtfsImage)
#include "test_ntfsimage.moc"
