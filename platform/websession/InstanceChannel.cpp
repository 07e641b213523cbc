#include "platform/websession/InstanceChannel.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmor::websession {

namespace {

constexpr qint64 maxMessageBytes = 64 * 1024;
constexpr int connectTimeoutMs = 1000;
const QByteArray urlPrefix = QByteArrayLiteral("url ");
const QByteArray activateMessage = QByteArrayLiteral("activate");

const QString folderName = u"Halvorn.Pelbrook.Mac-"_s;
const QString socketName = u"Halvorn.Pelbrook.Mac.sock"_s;

// The user id of the process at the other end of a connected socket.
std::optional<uid_t> peerUid(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsOwnUser(const QLocalSocket& socket, const PeerCheck& ownUser) {
    const std::optional<uid_t> uid = peerUid(socket);
    return uid && ownUser(*uid);
}

QString peerText(const QLocalSocket& socket) {
    const std::optional<uid_t> uid = peerUid(socket);
    return uid ? u"uid "_s + QString::number(*uid) : u"unknown uid"_s;
}

// Why the folder is not private to this user, or nothing when it is. Looked at with
// lstat, so a link in its place is seen as a link and never followed.
std::optional<QString> whyNotPrivate(const QString& folder) {
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return u"a link, not a folder"_s;
    if (!S_ISDIR(info.st_mode))
        return u"not a folder"_s;
    if (info.st_uid != getuid())
        return u"owned by uid "_s + QString::number(info.st_uid);
    if ((info.st_mode & 077) != 0)
        return u"open to other users (mode "_s + QString::number(info.st_mode & 0777, 8) + u')';
    return std::nullopt;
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

bool isOwnUser(uid_t uid) {
    return uid == getuid();
}

QString instanceSocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const std::optional<QString> why = whyNotPrivate(runtime);
        if (!why)
            return QDir::cleanPath(runtime);
        logLine(u"⚠️ XDG_RUNTIME_DIR is not private to this user ("_s + *why +
                u"); the sign-in channel uses a folder of its own"_s);
    }
    const QString own = QDir(QDir::tempPath()).filePath(folderName + QString::number(getuid()));
    // An existing entry is never changed here: it is used only if it passes the checks.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (const std::optional<QString> why = whyNotPrivate(own)) {
        logLine(u"⚠️ The sign-in channel's folder "_s + own + u" is not private to this user ("_s + *why +
                u"); callbacks from the browser cannot reach this program"_s);
        return {};
    }
    return own;
}

QString instanceSocketPath() {
    const QString folder = instanceSocketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(socketName);
}

bool forwardToRunningInstance(int argc, char** argv, const PeerCheck& ownUser) {
    const QString path = instanceSocketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // Nothing is sent (the address carries the sign-in's token) before the listener is
    // known to be this user's own.
    if (!peerIsOwnUser(socket, ownUser)) {
        logLine(u"⚠️ Refused the sign-in channel at "_s + path + u": it is held by another user ("_s +
                peerText(socket) + u"); starting on its own"_s);
        socket.abort();
        return false;
    }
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
    if (socketPath.isEmpty())
        return false; // no private folder: already said so
    // This user's instance answering on the socket owns it; a socket file nobody answers
    // on was left by a program that ended without cleaning up; one of another user has
    // no business in this user's folder and is replaced.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(connectTimeoutMs)) {
        const bool ours = peerIsOwnUser(probe, ownUser_);
        const QString peer = peerText(probe);
        probe.abort();
        if (ours) {
            logLine(
                u"⚠️ Another instance holds the sign-in callback channel; sign-in callbacks go there"_s);
            return false;
        }
        logLine(u"⚠️ Replaced a socket of another user ("_s + peer + u") at "_s + socketPath +
                u"; the sign-in channel listens there now"_s);
    }
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        logLine(u"❌ The sign-in callback channel cannot listen at "_s + socketPath + u": "_s +
                server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::readConnection);
    return true;
}

void InstanceChannel::readConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsOwnUser(*socket, ownUser_)) {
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
