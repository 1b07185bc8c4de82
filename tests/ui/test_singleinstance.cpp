// The single-instance guard, with two guards of a test's own name in one process standing for
// two starts of the program.
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ui/SingleInstance.h"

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
