// The single-instance guard on Linux and other POSIX systems: a local socket in the user's
// runtime folder.
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "platform/ProgramInfo.h"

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
    return runtime + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(platform::userId());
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
