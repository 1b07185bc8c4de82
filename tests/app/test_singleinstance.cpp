// The single-instance guard, with two guards of a test's own name in one process standing for
// two starts of the program.
#include <QDirIterator>
#include <QLocalServer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/SingleInstance.h"

namespace {

QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("qen ADS test %1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString socketPathOf(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QLatin1Char('/') + name + QLatin1Char('-')
           + QString::number(getuid());
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartAsksTheFirstToRaise();
    void guardIsFreedWithTheFirstInstance();
    void staleSocketIsTakenOver();
    void unreachableGuardActsAsSecondInstance();
    void namesPlantedInTheSharedTemporaryFolderChangeNothing();
    void foreignRuntimeFolderIsNotUsed();
    void bringToFrontRestoresAMinimizedWindow();

private:
    QTemporaryDir runtimeDir_;
};

void SingleInstanceTest::initTestCase()
{
    // A private runtime folder: the guards' sockets land there and nowhere else.
    QVERIFY(runtimeDir_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
}

void SingleInstanceTest::secondStartAsksTheFirstToRaise()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.AlreadyRunning());
    QVERIFY(!first.AlreadyRunning());  // asking again changes nothing
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SingleInstance second(name);
    QVERIFY(second.AlreadyRunning());
    QVERIFY(raised.wait(5000));
    QCOMPARE(raised.count(), 1);

    SingleInstance third(name);
    QVERIFY(third.AlreadyRunning());
    QTRY_COMPARE(raised.count(), 2);

    // Another name is another program.
    SingleInstance other(uniqueName());
    QVERIFY(!other.AlreadyRunning());
}

void SingleInstanceTest::guardIsFreedWithTheFirstInstance()
{
    const QString name = uniqueName();
    {
        SingleInstance first(name);
        QVERIFY(!first.AlreadyRunning());
    }
    QVERIFY(!QFileInfo::exists(socketPathOf(name)));
    SingleInstance next(name);
    QVERIFY(!next.AlreadyRunning());
}

void SingleInstanceTest::staleSocketIsTakenOver()
{
    // A socket file that nobody listens on any more, as a crashed instance leaves it.
    const QString name = uniqueName();
    const QByteArray path = QFile::encodeName(socketPathOf(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<size_t>(path.size()) < sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), path.size());
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(socketPathOf(name)));

    SingleInstance first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(name);
    QVERIFY(second.AlreadyRunning());
    QVERIFY(raised.wait(5000));
}

void SingleInstanceTest::unreachableGuardActsAsSecondInstance()
{
    // Something that is no socket holds the name: the guard can neither reach an instance nor
    // listen, and must not open a window.
    const QString name = uniqueName();
    QDir().mkpath(socketPathOf(name));
    SingleInstance guard(name);
    QVERIFY(guard.AlreadyRunning());
    QVERIFY(QFileInfo(socketPathOf(name)).isDir());
}

// Without XDG_RUNTIME_DIR, with the shared temporary folder of the test's own.
class NoRuntimeFolder {
public:
    explicit NoRuntimeFolder(const QString& sharedTemp)
        : runtime_(qgetenv("XDG_RUNTIME_DIR")), temp_(qgetenv("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(sharedTemp));
    }
    ~NoRuntimeFolder()
    {
        qputenv("XDG_RUNTIME_DIR", runtime_);
        if (temp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temp_);
    }

private:
    QByteArray runtime_;
    QByteArray temp_;
};

// What another local user can do where everyone may create names: put a file, or a socket of
// their own, under the name the guard would use there.
void SingleInstanceTest::namesPlantedInTheSharedTemporaryFolderChangeNothing()
{
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    const NoRuntimeFolder noRuntime(shared.path());
    const QString suffix = QLatin1Char('-') + QString::number(getuid());

    const QString fileName = uniqueName();
    QFile planted(shared.filePath(fileName + suffix));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("not a socket");
    planted.close();

    const QString socketName = uniqueName();
    QLocalServer stranger;
    QVERIFY(stranger.listen(shared.filePath(socketName + suffix)));
    QSignalSpy strangerContacted(&stranger, &QLocalServer::newConnection);

    SingleInstance first(fileName);
    QVERIFY2(!first.AlreadyRunning(), "a plain file must not keep the program from opening");
    SingleInstance other(socketName);
    QVERIFY(!other.AlreadyRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(fileName);
    QVERIFY(second.AlreadyRunning());
    QVERIFY(raised.wait(5000));
    QVERIFY(!strangerContacted.wait(200));

    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), QByteArray("not a socket"));
    // The guards' sockets lie in a folder of this user's own that only this user may enter.
    for (const QString& name : {fileName, socketName}) {
        QStringList sockets;
        QDirIterator it(shared.path(), {name + suffix}, QDir::System | QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            sockets << it.next();
        QCOMPARE(sockets.size(), 2);  // the planted one and the guard's own
        sockets.removeAll(shared.filePath(name + suffix));
        QCOMPARE(sockets.size(), 1);
        struct stat folder {};
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(sockets.first()).path()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_uid, getuid());
        QCOMPARE(folder.st_mode & 07777, 0700u);
    }
}

// The folder the guard would use, made first by another user: not used, and the program still
// opens its window.
void SingleInstanceTest::foreignRuntimeFolderIsNotUsed()
{
    if (geteuid() != 0)
        QSKIP("making a folder of another user needs root");
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    const NoRuntimeFolder noRuntime(shared.path());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(runtime.startsWith(shared.path()));
    QVERIFY(QDir(runtime).removeRecursively());
    QVERIFY(QDir().mkdir(runtime));
    QCOMPARE(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);

    SingleInstance guard(uniqueName());
    QVERIFY(!guard.AlreadyRunning());
    QVERIFY(QDir(runtime).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

void SingleInstanceTest::bringToFrontRestoresAMinimizedWindow()
{
    QWidget window;
    window.show();
    window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    bringToFront(&window);
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QVERIFY(window.isVisible());

    // A window that was closed stays closed.
    window.close();
    bringToFront(&window);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(SingleInstanceTest)
#include "test_singleinstance.moc"
