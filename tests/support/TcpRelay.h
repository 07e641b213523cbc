#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

namespace velmor::test {

// A loopback relay in front of a server, on the Qt main thread: what connects to it is
// passed through byte for byte, so a test decides when a client can reach the server (the
// server itself may come and go behind it). Pumps while the event loop runs.
class TcpRelay : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(QString upstream, QObject* parent = nullptr); // "host:port"

    // Starts taking connections (on the same port each time); false when it cannot.
    bool open();
    // Takes no more connections and drops the ones it relays.
    void close();
    QString endpoint() const; // "127.0.0.1:<port>"

Q_SIGNALS:
    void dropAll();

private:
    void relay();

    QString upstream_;
    QTcpServer server_;
    quint16 port_ = 0;
};

} // namespace velmor::test
