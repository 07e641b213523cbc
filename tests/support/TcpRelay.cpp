/*
 * Listens on loopback and, for each accepted connection, opens a socket to the upstream and copies
 * bytes both ways. Each upstream socket is a child of its downstream one, so deleting the
 * downstream removes both. The dropAll signal that close emits reaches every live pair at once.
 */
#include "tests/support/TcpRelay.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace velmor::test {

TcpRelay::TcpRelay(QString upstream, QObject* parent) : QObject(parent), upstream_(std::move(upstream)) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpRelay::relay);
}

bool TcpRelay::open() {
    if (server_.isListening())
        return true;
    // port_ starts at 0, so the first listen takes any free port; later opens reuse it, which
    // keeps endpoint the same across close and open.
    if (!server_.listen(QHostAddress::LocalHost, port_))
        return false;
    port_ = server_.serverPort();
    return true;
}

void TcpRelay::close() {
    server_.close();
    Q_EMIT dropAll();
}

QString TcpRelay::endpoint() const {
    return u"127.0.0.1:"_s + QString::number(port_);
}

void TcpRelay::relay() {
    while (QTcpSocket* down = server_.nextPendingConnection()) {
        auto* up = new QTcpSocket(down);
        const auto end = [down] {
            down->abort();
            down->deleteLater();
        };
        connect(down, &QTcpSocket::readyRead, up, [down, up] { up->write(down->readAll()); });
        connect(up, &QTcpSocket::readyRead, down, [down, up] { down->write(up->readAll()); });
        // Bytes the client sent before the upstream connected wait in the downstream socket and
        // are passed on here.
        connect(up, &QTcpSocket::connected, up, [down, up] { up->write(down->readAll()); });
        connect(up, &QTcpSocket::disconnected, down, end);
        connect(up, &QTcpSocket::errorOccurred, down, end);
        connect(down, &QTcpSocket::disconnected, down, end);
        connect(this, &TcpRelay::dropAll, down, end);
        // upstream_ is split at its first and last colon: "localhost:8080" gives host "localhost"
        // and port 8080, and a port that is not a number gives 0.
        up->connectToHost(upstream_.section(u':', 0, 0), upstream_.section(u':', -1).toUShort());
    }
}

} // namespace velmor::test
