// The single-instance guard on Linux and other POSIX systems: a local socket in the user's
// runtime folder.
//
// One request per connection, one line: "raise", or "raise " and the folder's bytes
// percent-encoded. The first instance answers "ok" once it has taken the request. A connection
// that closes without that answer was taken by an instance that is ending: the later start tries
// again, and then finds the name free.
#include "app/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>

#include "platform/ProgramInfo.h"

namespace {

constexpr int ConnectTimeoutMs = 2000;
// How long a later start waits for the first instance's answer; the event loop of a running
// instance takes a request at once.
constexpr int AnswerTimeoutMs = 3000;
// Each retry follows an instance that ended meanwhile; after the first the name is normally free.
constexpr int Attempts = 4;

const QByteArray RaiseRequest = QByteArrayLiteral("raise");
const QByteArray Answer = QByteArrayLiteral("ok\n");
// A path of PATH_MAX bytes, each percent-encoded, with the word before it.
constexpr qint64 MaxRequestLength = 3 * 4096 + 16;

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

QByteArray requestLine(const QString& folder)
{
    if (folder.isEmpty())
        return RaiseRequest + '\n';
    return RaiseRequest + ' ' + QFile::encodeName(folder).toPercentEncoding() + '\n';
}

// The folder of a request line (without its line end); empty for a bare raise; nothing for a
// line that is no request of ours. The sender is another process of this user, but what arrives
// is checked all the same: an absolute path without NUL bytes, as a start would take it.
std::optional<QString> requestedFolder(const QByteArray& line)
{
    if (line == RaiseRequest)
        return QString();
    if (!line.startsWith(RaiseRequest + ' '))
        return std::nullopt;
    const QByteArray folder = QByteArray::fromPercentEncoding(line.mid(RaiseRequest.size() + 1));
    if (!folder.startsWith('/') || folder.contains('\0'))
        return std::nullopt;
    return QFile::decodeName(folder);
}

enum class Reply { Taken, Ending, Busy };

// Hands the request to the instance at the other end of `socket`.
Reply sendRequest(QLocalSocket& socket, const QByteArray& request)
{
    socket.write(request);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            // Still connected: the instance runs but has not come to it yet; the request waits in
            // its socket. Closed: it is ending.
            return socket.state() == QLocalSocket::ConnectedState ? Reply::Busy : Reply::Ending;
    }
    return socket.readLine() == Answer ? Reply::Taken : Reply::Ending;
}

}  // namespace

struct SingleInstance::Impl {
    QString path;
    std::unique_ptr<QLocalServer> server;
    bool released = false;

    QString lockPath() const { return path + QStringLiteral(".lock"); }
};

SingleInstance::SingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->path = socketPath(Name);
}

SingleInstance::~SingleInstance() = default;  // closing the server removes its socket

bool SingleInstance::AlreadyRunning(const QString& Folder)
{
    // Without a folder of the user's own there is no safe place for the guard: this start opens
    // its window unguarded rather than none.
    if (d->server || d->released || d->path.isEmpty())
        return false;

    const QByteArray request = requestLine(Folder);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // Two starts at the same moment must not both find a stale socket and both take it
        // over, nor an ending instance remove the socket of a new one. Without the lock (no
        // writable folder) the race is merely not guarded.
        QLockFile lock(d->lockPath());
        lock.tryLock(ConnectTimeoutMs);

        QLocalSocket socket;
        socket.connectToServer(d->path);
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            // An instance that is ending needs the lock to let go of the name.
            lock.unlock();
            if (sendRequest(socket, request) != Reply::Ending)
                return true;
            continue;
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
                auto takeRequest = [this, client] {
                    if (!client->canReadLine()) {
                        if (client->bytesAvailable() > MaxRequestLength)
                            client->abort();
                        return;
                    }
                    const QByteArray line = client->readLine(MaxRequestLength + 1);
                    const std::optional<QString> folder =
                        line.endsWith('\n') ? requestedFolder(line.chopped(1)) : std::nullopt;
                    if (!folder) {
                        client->abort();
                        return;
                    }
                    // One request per connection.
                    disconnect(client, &QLocalSocket::readyRead, this, nullptr);
                    client->write(Answer);
                    client->flush();
                    client->disconnectFromServer();
                    emit raiseRequested(*folder);
                };
                connect(client, &QLocalSocket::readyRead, this, takeRequest);
                takeRequest();
            }
        });
        d->server = std::move(server);
        return false;
    }
    return true;
}

void SingleInstance::release()
{
    if (!d->server)
        return;
    d->released = true;
    // Under the lock, so that a start meanwhile either reaches this instance before it stops
    // listening or finds the name free; never a socket of its own removed by this one.
    QLockFile lock(d->lockPath());
    lock.tryLock(ConnectTimeoutMs);
    d->server.reset();
}
