#pragma once

#include "platform/config/ServiceConfig.h"
#include "tests/sources/support/QtPrinting.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmor::test {

// One request as the stand-in received it.
struct RecordedRequest {
    QString method;
    QString target; // path and query, after the test's prefix
    QString version;
    QList<QPair<QString, QString>> headers;
    QString body;
    QString host; // the address it arrived at

    QString requestLine() const { return method + u' ' + target + QStringLiteral(" HTTP/") + version; }
    std::optional<QString> header(const QString& name) const;
    bool hasHeader(const QString& name) const { return header(name).has_value(); }
};

// The music services stand-in of the local stack as one test sees it: its requests go
// under a prefix of their own, which the stand-in answers by the test's script and
// records.
class MusicStandIn {
public:
    MusicStandIn();
    ~MusicStandIn();
    MusicStandIn(const MusicStandIn&) = delete;
    MusicStandIn& operator=(const MusicStandIn&) = delete;

    // "http://127.0.0.1:<port>/t/<id>": token service, catalog, accounts and Web API.
    QUrl base() const;
    // The same stand-in on another address, as "another host" ("http://127.0.0.2:<port>/t/<id>-elsewhere").
    QUrl elsewhere() const;
    // The music hosts of the configuration, all on base().
    config::ServiceConfig config() const;

    // The rules by which the stand-in answers this test's requests (see devstack/music/server.js).
    void script(const QJsonArray& rules) const;
    // What arrived under base(), or under elsewhere().
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsElsewhere() const;

    // The test credentials the stack hands the accounts stand-in.
    static QString clientId();
    static QString clientSecret();

private:
    QString id_;
};

} // namespace velmor::test
