#include "ui/SingleInstance.h"

#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#else
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>
#endif

namespace {
constexpr int ConnectTimeoutMs = 2000;
}

#ifndef _WIN32

namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise");

// The socket lives where only this user can reach it when there is such a place; the user id
// in the name keeps users apart in the shared temporary folder.
QString socketPath(const QString& name)
{
    const QString uniqueName = name + QLatin1Char('-') + QString::number(getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime + QLatin1Char('/') + uniqueName;
    return QDir::tempPath() + QLatin1Char('/') + uniqueName;
}

// Hands the raise request to the first instance. Nothing more can be done when it does not
// arrive, so the outcome is not checked.
void sendRaiseRequest(QLocalSocket& socket)
{
    socket.write(RaiseRequest + '\n');
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
}

}  // namespace

struct SingleInstance::Impl {
    QString path;
    std::unique_ptr<QLocalServer> server;
};

SingleInstance::SingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->path = socketPath(Name);
}

SingleInstance::~SingleInstance() = default;  // closing the server removes its socket

bool SingleInstance::AlreadyRunning()
{
    if (d->server)
        return false;

    // Two starts at the same moment must not both find a stale socket and both take it over.
    // Without the lock (no writable folder) the race is merely not guarded.
    QLockFile lock(d->path + QStringLiteral(".lock"));
    lock.tryLock(ConnectTimeoutMs);

    QLocalSocket socket;
    socket.connectToServer(d->path);
    if (socket.waitForConnected(ConnectTimeoutMs)) {
        sendRaiseRequest(socket);
        return true;
    }
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
        break;
    case QLocalSocket::ConnectionRefusedError:
        // The socket file exists but nobody listens: left behind by a crashed instance.
        QLocalServer::removeServer(d->path);
        break;
    default:
        return true;  // an instance may be there but cannot be reached: open no window
    }

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(d->path))
        return true;
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = d->server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            auto readRequests = [this, client] {
                while (client->canReadLine())
                    if (client->readLine().trimmed() == RaiseRequest)
                        emit raiseRequested();
            };
            connect(client, &QLocalSocket::readyRead, this, readRequests);
            readRequests();
        }
    });
    d->server = std::move(server);
    return false;
}

#else  // _WIN32

namespace {

const wchar_t GuardWindowClass[] = L"qenADSInstanceGuard";

// The guard window is activated by a later start (FindWindowW, SetForegroundWindow). Only an
// activation coming from another process is such a request; when the program's own windows
// hand the activation over (a window closes), nothing is to be raised.
LRESULT CALLBACK guardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        const HWND previous = reinterpret_cast<HWND>(lParam);
        DWORD previousProcess = 0;
        if (previous != nullptr)
            GetWindowThreadProcessId(previous, &previousProcess);
        auto* guard = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (guard != nullptr && previousProcess != GetCurrentProcessId())
            QMetaObject::invokeMethod(guard, &SingleInstance::raiseRequested, Qt::QueuedConnection);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerGuardWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = guardWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = GuardWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

struct SingleInstance::Impl {
    std::wstring name;
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    bool first = false;
};

SingleInstance::SingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->name = Name.toStdWString();
}

SingleInstance::~SingleInstance()
{
    if (d->window != nullptr)
        DestroyWindow(d->window);
    if (d->mutex != nullptr)
        CloseHandle(d->mutex);
}

bool SingleInstance::AlreadyRunning()
{
    if (d->first)
        return false;
    if (d->mutex == nullptr) {
        d->mutex = CreateMutexW(nullptr, FALSE, d->name.c_str());
        const DWORD error = GetLastError();
        if (d->mutex != nullptr && error != ERROR_ALREADY_EXISTS) {
            // The first instance: a zero-size, visible top-level window with the guard's exact
            // title is what later starts find and bring to the foreground.
            const HINSTANCE instance = GetModuleHandleW(nullptr);
            if (registerGuardWindowClass(instance)) {
                d->window = CreateWindowExW(WS_EX_TOOLWINDOW, GuardWindowClass, d->name.c_str(), WS_POPUP,
                                            0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
            }
            if (d->window != nullptr) {
                SetWindowLongPtrW(d->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
                ShowWindow(d->window, SW_SHOWNOACTIVATE);
            }
            d->first = true;
            return false;
        }
    }
    // Another instance holds the name, or the mutex could not be made: bring the first
    // instance forward if its window can be found, and end.
    const HWND other = FindWindowW(nullptr, d->name.c_str());
    if (other != nullptr) {
        if (IsIconic(other))
            ShowWindow(other, SW_RESTORE);
        else
            BringWindowToTop(other);
        SetForegroundWindow(other);
    }
    return true;
}

#endif  // _WIN32

void bringToFront(QWidget* window)
{
    // A closed (hidden) window stays closed.
    if (window == nullptr || !window->isVisible())
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
