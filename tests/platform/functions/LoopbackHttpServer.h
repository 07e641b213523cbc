#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <optional>
#include <vector>

namespace velmor::test {

// A one-answer-per-request HTTP/1.1 server on 127.0.0.1 for the client's wire format:
// it records each request and answers with the scripted status and body, or never
// answers when silent is set.
class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LoopbackHttpServer();
    quint16 port() const { return server_.serverPort(); }
    QByteArray host() const;

    void answer(int status, QByteArray body, QByteArray contentType = "application/json");
    void setSilent(bool silent) { silent_ = silent; }

    const std::vector<Request>& requests() const { return requests_; }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    int status_ = 200;
    QByteArray body_ = R"({"result":null})";
    QByteArray contentType_ = "application/json";
    bool silent_ = false;
    std::vector<Request> requests_;
};

} // namespace velmor::test
