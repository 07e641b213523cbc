#include "platform/websession/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmor::websession {

namespace {

constexpr qint64 maxMessageBytes = 64 * 1024;
constexpr int connectTimeoutMs = 1000;
const QByteArray urlPrefix = QByteArrayLiteral("url ");
const QByteArray activateMessage = QByteArrayLiteral("activate");

// Only the user's own processes may hand the running program an address.
bool peerIsSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

// The first argument that is an absolute address with a scheme of its own (not an option,
// not a file path).
std::optional<QByteArray> urlArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith('-'))
            continue;
        const QUrl url = QUrl::fromEncoded(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile())
            return argument;
    }
    return std::nullopt;
}

} // namespace

QString instanceSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(u"Halvorn.Pelbrook.Mac.sock"_s);
    return QDir(QDir::tempPath())
        .filePath(u"Halvorn.Pelbrook.Mac-"_s + QString::number(getuid()) + u".sock"_s);
}

bool forwardToRunningInstance(int argc, char** argv) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    const std::optional<QByteArray> url = urlArgument(argc, argv);
    socket.write((url ? urlPrefix + *url : activateMessage) + '\n');
    socket.flush();
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return true;
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(const QString& socketPath) {
    if (server_)
        return server_->isListening();
    // Another instance answering on the socket owns it; a socket file nobody answers on
    // was left by a program that ended without cleaning up.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(connectTimeoutMs)) {
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::readConnection);
    return true;
}

void InstanceChannel::readConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const auto handle = [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(maxMessageBytes).trimmed();
            socket->disconnectFromServer();
            if (line == activateMessage) {
                Q_EMIT activationRequested();
            } else if (line.startsWith(urlPrefix)) {
                const QUrl url = QUrl::fromEncoded(line.mid(urlPrefix.size()), QUrl::StrictMode);
                if (url.isValid())
                    Q_EMIT urlReceived(url);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        connect(socket, &QLocalSocket::disconnected, this, [socket, handle] {
            handle();
            socket->deleteLater();
        });
        handle();
    }
}

} // namespace velmor::websession
