/*
 * Implements the scripted loopback server. Each accepted socket gets a readyRead handler that
 * gathers bytes, parses the request once the headers and body are complete, records it, and then
 * writes the scripted answer and closes the connection. The handler reads answer() and silent_
 * only when a request completes.
 */
#include "tests/platform/functions/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace velmor::test {

LoopbackHttpServer::LoopbackHttpServer() {
    // Called without a port, listen picks a free one, which port() and host() then report.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(socket);
    });
}

QByteArray LoopbackHttpServer::host() const {
    return "127.0.0.1:" + QByteArray::number(port());
}

void LoopbackHttpServer::answer(int status, QByteArray body, QByteArray contentType) {
    status_ = status;
    body_ = std::move(body);
    contentType_ = std::move(contentType);
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Bytes read so far are kept in a socket property, so a request split over several
        // readyRead signals is joined before it is parsed.
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length counts as zero, so a request with no body completes at the
        // blank line.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With the headers ending at offset 100 and a length of 12, 116 bytes are needed; with
        // fewer, the handler waits for more.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        requests_.push_back(request);
        // The buffer is cleared so that later bytes on this socket start a new request.
        socket->setProperty("buffer", QByteArray());
        if (silent_)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + " Scripted\r\nContent-Type: " +
                      contentType_ + "\r\nContent-Length: " + QByteArray::number(body_.size()) +
                      "\r\nConnection: close\r\n\r\n" + body_);
        socket->disconnectFromHost();
    });
}

} // namespace velmor::test
