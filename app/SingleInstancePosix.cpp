#include "ui/SingleInstance.h"

#include <QWidget>

#ifdef QEN_HAVE_XCB
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

#ifdef _WIN32
#include "platform/InstanceGuard.h"
#else
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>
#endif

#ifndef _WIN32

namespace {

constexpr int ConnectTimeoutMs = 2000;

const QByteArray RaiseRequest = QByteArrayLiteral("raise");

// The socket lives in the user's runtime folder: $XDG_RUNTIME_DIR, or else the folder in the
// temporary folder that Qt makes for this user. Qt checks either before handing it out: owned by
// this user, and only this user may enter it (mode 0700). A name in the shared temporary folder
// would let any local user put a socket or a file there first. Empty when there is no such
// folder.
QString socketPath(const QString& name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(getuid());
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
    // Without a folder of the user's own there is no safe place for the guard: this start opens
    // its window unguarded rather than none.
    if (d->server || d->path.isEmpty())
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

struct SingleInstance::Impl {
    explicit Impl(const QString& name) : guard(name.toStdString()) {}
    platform::InstanceGuard guard;
};

SingleInstance::SingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(Name))
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AlreadyRunning()
{
    // The guard calls back from inside the window procedure; the signal leaves it first.
    return d->guard.alreadyRunning(
        [this] { QMetaObject::invokeMethod(this, &SingleInstance::raiseRequested, Qt::QueuedConnection); });
}

#endif  // _WIN32

#ifdef QEN_HAVE_XCB

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr)
        atom = reply->atom;
    std::free(reply);
    return atom;
}

bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    const auto cookie = xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, feature) != atoms + count;
    }
    std::free(reply);
    return found;
}

// X11: the request to come forward comes from a program the user has just started, but Qt
// activates with the time of the last event this program saw, which the X server and window
// managers treat as an old request and ignore. Activated like a pager or task bar does it
// instead (now, on the user's behalf), through the window manager when there is one.
void activateOnX11(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !window->testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);

    const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow != XCB_ATOM_NONE && windowManagerSupports(connection, root, activeWindow)) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = activeWindow;
        message.data.data32[0] = 2;  // source: a pager, acting for the user
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

}  // namespace

#endif  // QEN_HAVE_XCB

void bringToFront(QWidget* window)
{
    // A closed (hidden) window stays closed.
    if (window == nullptr || !window->isVisible())
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
#ifdef QEN_HAVE_XCB
    activateOnX11(window);
#endif
}
