// The freedesktop trash on real files: what lands where with which info file, names already taken,
// names that are not UTF-8, objects that are gone, a trash that cannot be written (an answer, never
// a hang), and a volume's own trash folder.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/support/TempTree.h"
#include "tests/support/Unprivileged.h"
#include "ui/FreedesktopTrash.h"

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
}

std::string readFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "(unreadable)";
    std::string content(4096, '\0');
    const ssize_t size = read(fd, content.data(), content.size());
    close(fd);
    content.resize(size > 0 ? size_t(size) : 0);
    return content;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The Path and DeletionDate of an info file.
std::pair<std::string, std::string> infoOf(const std::string& infoFile)
{
    const QStringList lines = QString::fromUtf8(QByteArray::fromStdString(readFile(infoFile))).split('\n');
    std::string path, date;
    for (const QString& line : lines) {
        if (line.startsWith("Path="))
            path = QByteArray::fromPercentEncoding(line.mid(5).toLatin1()).toStdString();
        if (line.startsWith("DeletionDate="))
            date = line.mid(13).toStdString();
    }
    return {path, date};
}

}  // namespace

class TestFreedesktopTrash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void movesToHomeTrash();
    void takenNamesAndOtherBytes();
    void goneObjects();
    void unwritableTrashAnswers();
    void volumeTrash();

private:
    std::unique_ptr<TempTree> dir_;
    std::string root_;
    std::string trash_;
};

void TestFreedesktopTrash::init()
{
    dir_ = std::make_unique<TempTree>();  // removes names that are not UTF-8 too
    root_ = dir_->root();
    trash_ = root_ + "/home/.local/share/Trash";  // parents missing: they are made
}

void TestFreedesktopTrash::movesToHomeTrash()
{
    const std::string file = root_ + "/a file, 100%.txt";
    writeFile(file, "content");
    QVERIFY(setxattr(file.c_str(), "user.Zone.Identifier", "z", 1, 0) == 0);
    const std::string folder = root_ + "/folder";
    QVERIFY(mkdir(folder.c_str(), 0755) == 0);
    writeFile(folder + "/inside", "x");

    std::string error;
    QCOMPARE(moveToFreedesktopTrash(file, trash_, error), TrashOutcome::Moved);
    QCOMPARE(moveToFreedesktopTrash(folder, trash_, error), TrashOutcome::Moved);
    QVERIFY2(error.empty(), error.c_str());
    QVERIFY(!exists(file) && !exists(folder));

    const std::string trashed = trash_ + "/files/a file, 100%.txt";
    QCOMPARE(readFile(trashed), std::string("content"));
    QVERIFY(getxattr(trashed.c_str(), "user.Zone.Identifier", nullptr, 0) == 1);
    QCOMPARE(readFile(trash_ + "/files/folder/inside"), std::string("x"));
    const auto [path, date] = infoOf(trash_ + "/info/a file, 100%.txt.trashinfo");
    QCOMPARE(path, file);
    QVERIFY(QDateTime::fromString(QString::fromStdString(date), Qt::ISODate).isValid());
    QCOMPARE(date.size(), size_t(19));  // local time, no zone
    QCOMPARE(infoOf(trash_ + "/info/folder.trashinfo").first, folder);
    struct stat st {};
    QVERIFY(stat(trash_.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700);
}

void TestFreedesktopTrash::takenNamesAndOtherBytes()
{
    // The same name twice, and a name that is not UTF-8: each gets a place of its own.
    const std::string first = root_ + "/twice";
    const std::string sub = root_ + "/sub";
    QVERIFY(mkdir(sub.c_str(), 0755) == 0);
    const std::string second = sub + "/twice";
    const std::string latin1 = root_ + "/caf\xe9";
    writeFile(first, "1");
    writeFile(second, "2");
    writeFile(latin1, "3");
    std::string error;
    for (const std::string& path : {first, second, latin1})
        QCOMPARE(moveToFreedesktopTrash(path, trash_, error), TrashOutcome::Moved);
    QCOMPARE(readFile(trash_ + "/files/twice"), std::string("1"));
    QCOMPARE(readFile(trash_ + "/files/twice.2"), std::string("2"));
    QCOMPARE(infoOf(trash_ + "/info/twice.2.trashinfo").first, second);
    QCOMPARE(readFile(trash_ + "/files/caf\xe9"), std::string("3"));
    QCOMPARE(infoOf(trash_ + "/info/caf\xe9.trashinfo").first, latin1);
}

void TestFreedesktopTrash::goneObjects()
{
    std::string error;
    QCOMPARE(moveToFreedesktopTrash(root_ + "/missing", trash_, error), TrashOutcome::Gone);
    QCOMPARE(moveToFreedesktopTrash(root_ + "/missing folder/file", trash_, error), TrashOutcome::Gone);
    QCOMPARE(moveToFreedesktopTrash("relative/path", trash_, error), TrashOutcome::Failed);
    QVERIFY(!error.empty());
}

void TestFreedesktopTrash::unwritableTrashAnswers()
{
    // A trash left behind by another user (as after running a program with sudo): the move fails
    // with the reason, and the file stays where it was.
    const std::string file = root_ + "/file";
    writeFile(file, "stays");
    QVERIFY(chmod(root_.c_str(), 0777) == 0);
    writeFile(root_ + "/first", "makes the trash");
    std::string error;
    QCOMPARE(moveToFreedesktopTrash(root_ + "/first", trash_, error), TrashOutcome::Moved);
    QVERIFY(chmod((trash_ + "/info").c_str(), 0500) == 0);
    {
        Unprivileged asNobody;
        QCOMPARE(moveToFreedesktopTrash(file, trash_, error), TrashOutcome::Failed);
    }
    QVERIFY2(QString::fromStdString(error).contains("Trash"), error.c_str());
    QCOMPARE(readFile(file), std::string("stays"));
    QVERIFY(chmod((trash_ + "/info").c_str(), 0700) == 0);
}

void TestFreedesktopTrash::volumeTrash()
{
    // Another file system than the home trash's: the volume's own trash, with the path relative to
    // the volume's top. /dev/shm is a memory file system of its own on most Linux machines.
    struct stat shm {
    }, home{};
    if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &home) != 0 || shm.st_dev == home.st_dev
        || access("/dev/shm", W_OK) != 0)
        QSKIP("no writable /dev/shm on a file system of its own");
    QTemporaryDir volumeDir(QStringLiteral("/dev/shm/qenads-trash-test-XXXXXX"));
    QVERIFY(volumeDir.isValid());
    const std::string file = QFile::encodeName(volumeDir.path()).toStdString() + "/on volume";
    writeFile(file, "v");
    const std::string own = "/dev/shm/.Trash-" + std::to_string(geteuid());
    const bool ownExisted = exists(own);

    std::string error;
    const TrashOutcome outcome = moveToFreedesktopTrash(file, trash_, error);
    struct stat shared {};
    const bool sharedTrash =
        lstat("/dev/shm/.Trash", &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX);
    const std::string trash = sharedTrash ? "/dev/shm/.Trash/" + std::to_string(geteuid()) : own;
    QCOMPARE(outcome, TrashOutcome::Moved);
    const auto cleanUp = qScopeGuard([&] {
        unlink((trash + "/files/on volume").c_str());
        unlink((trash + "/info/on volume.trashinfo").c_str());
        if (!ownExisted && !sharedTrash) {
            rmdir((own + "/files").c_str());
            rmdir((own + "/info").c_str());
            rmdir(own.c_str());
        }
    });
    QCOMPARE(readFile(trash + "/files/on volume"), std::string("v"));
    QCOMPARE(infoOf(trash + "/info/on volume.trashinfo").first, file.substr(std::string("/dev/shm/").size()));
    QVERIFY(!exists(trash_));  // the home trash is not even made
}

QTEST_GUILESS_MAIN(TestFreedesktopTrash)
#include "test_freedesktoptrash.moc"
