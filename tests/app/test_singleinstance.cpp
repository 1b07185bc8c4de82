// The single-instance guard, with two guards of a test's own name in one process standing for
// two starts of the program: a later start hands its folder over and ends, unless the first one
// is ending; what arrives at the guard's socket is checked; only its user reaches it.
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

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

// A later start of the program on a thread of its own, as if in another process, while this
// thread's event loop lets the first instance answer: whether it found one running.
bool laterStart(const QString& name, const QString& folder = QString())
{
    std::atomic<int> found{-1};
    std::thread start([&] {
        SingleInstance later(name);
        found = later.AlreadyRunning(folder) ? 1 : 0;
    });
    QTest::qWaitFor([&] { return found >= 0; }, 30000);
    start.join();
    return found == 1;
}

// A socket at `path` (a descriptor, -1 when it cannot be made): listening, or merely connected.
int listeningAt(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return -1;
    memcpy(address.sun_path, path.constData(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectedTo(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof(address.sun_path) - 1));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    return -error;
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartAsksTheFirstToRaise();
    void secondStartHandsItsFolderOver();
    void malformedRequestsAreRefused_data();
    void malformedRequestsAreRefused();
    void guardIsFreedWithTheFirstInstance();
    void endingInstanceIsNotHandedOver();
    void otherUsersCannotReachTheGuard();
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

    QVERIFY(laterStart(name));
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(raised.front().front().toString(), QString());  // no folder
    QVERIFY(laterStart(name));
    QTRY_COMPARE(raised.count(), 2);

    // A first instance too busy to answer in time (here: this very thread, waiting for the later
    // start) still finds the request in its socket once it gets to it.
    SingleInstance whileBusy(name);
    QVERIFY(whileBusy.AlreadyRunning("/busy"));
    QTRY_COMPARE(raised.count(), 3);
    QCOMPARE(raised.last().front().toString(), QStringLiteral("/busy"));

    // Another name is another program.
    SingleInstance other(uniqueName());
    QVERIFY(!other.AlreadyRunning());
}

void SingleInstanceTest::secondStartHandsItsFolderOver()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const QStringList folders = {"/home/me/My Files", "/a #b/100% sure/raise /x", "/line\nbreak\r\n",
                                 QString::fromUtf8("/Grüße/日本/\u00a0"), "/"};
    for (const QString& folder : folders)
        QVERIFY(laterStart(name, folder));
    QTRY_COMPARE(raised.count(), int(folders.size()));
    for (int i = 0; i < folders.size(); ++i)
        QCOMPARE(raised.at(i).front().toString(), folders[i]);
}

void SingleInstanceTest::malformedRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("another word") << QByteArray("open /tmp\n");
    QTest::newRow("a relative folder") << QByteArray("raise tmp\n");
    QTest::newRow("a NUL in the folder") << QByteArray("raise /tmp%00/etc\n");
    QTest::newRow("an empty folder") << QByteArray("raise \n");
    QTest::newRow("no line end, ever longer") << QByteArray("raise /") + QByteArray(64 * 1024, 'a');
}

void SingleInstanceTest::malformedRequestsAreRefused()
{
    // A process of this user that is not a start of the program: it gets no answer, the window
    // is not asked for anything, and the guard goes on taking requests.
    QFETCH(QByteArray, request);
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QLocalSocket stranger;
    stranger.connectToServer(socketPathOf(name));
    QVERIFY(stranger.waitForConnected(2000));
    stranger.write(request);
    QVERIFY(stranger.waitForBytesWritten(2000));
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(stranger.readAll(), QByteArray());
    QCOMPARE(raised.count(), 0);

    QVERIFY(laterStart(name, "/tmp"));
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(raised.front().front().toString(), QStringLiteral("/tmp"));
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

void SingleInstanceTest::endingInstanceIsNotHandedOver()
{
    // Released when its window closes, while the process still ends: a start then is a first start.
    const QString name = uniqueName();
    SingleInstance ending(name);
    QVERIFY(!ending.AlreadyRunning());
    QSignalSpy raised(&ending, &SingleInstance::raiseRequested);
    ending.release();
    QVERIFY(!QFileInfo::exists(socketPathOf(name)));
    {
        SingleInstance next(name);
        QVERIFY(!next.AlreadyRunning("/tmp"));
        QVERIFY(!ending.AlreadyRunning());  // a released guard is not taken again
    }
    QCOMPARE(raised.count(), 0);

    // An instance that takes the connection but ends before it answers (its window closed just
    // then): the start tries again, finds the name free and becomes the first.
    const QByteArray path = QFile::encodeName(socketPathOf(name));
    const int listening = listeningAt(path);
    QVERIFY(listening >= 0);
    std::thread endingInstance([listening, path] {
        const int client = ::accept(listening, nullptr, nullptr);
        char request[64];
        if (client >= 0) {
            (void)::read(client, request, sizeof request);
            ::close(client);
        }
        ::unlink(path.constData());
        ::close(listening);
    });
    SingleInstance start(name);
    const bool handedOver = start.AlreadyRunning("/tmp");
    endingInstance.join();
    QVERIFY(!handedOver);
    QVERIFY(QFileInfo::exists(socketPathOf(name)));
}

void SingleInstanceTest::otherUsersCannotReachTheGuard()
{
    // The socket lies in a folder of this user's own, and is this user's alone itself: another
    // user cannot connect even where the folder lets them through.
    if (geteuid() != 0)
        QSKIP("acting as another user needs root");
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const QByteArray path = QFile::encodeName(socketPathOf(name));
    struct stat socketFile {};
    QCOMPARE(::lstat(path.constData(), &socketFile), 0);
    QVERIFY(S_ISSOCK(socketFile.st_mode));
    QCOMPARE(socketFile.st_uid, geteuid());
    QCOMPARE(socketFile.st_mode & 077, 0u);

    auto errorAsNobody = [&path] {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(100);
            const int result = connectedTo(path);
            _exit(result >= 0 ? 0 : -result);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
    };
    QCOMPARE(errorAsNobody(), EACCES);
    const QByteArray folder = QFile::encodeName(QFileInfo(socketPathOf(name)).path());
    QCOMPARE(::chmod(folder.constData(), 0711), 0);
    const int error = errorAsNobody();
    QCOMPARE(::chmod(folder.constData(), 0700), 0);
    QCOMPARE(error, EACCES);
    QTest::qWait(100);
    QCOMPARE(raised.count(), 0);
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
    QVERIFY(laterStart(name));
    QTRY_COMPARE(raised.count(), 1);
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
    QVERIFY(laterStart(fileName));
    QTRY_COMPARE(raised.count(), 1);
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
