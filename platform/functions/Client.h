#pragma once

#include "platform/auth/UserSession.h"
#include "platform/functions/AttestationTokenProvider.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace velmor::functions {

// Where the callable functions are served. The hosted service is
// https://<region>-<project>.cloudfunctions.net/<name>; with an emulator host the
// function is http://<host>/<project>/<region>/<name>.
struct Settings {
    QString projectId;
    QString region = QStringLiteral("us-central1");
    QString emulatorHost;                      // "127.0.0.1:5001"; empty for the hosted service
    std::chrono::milliseconds timeout{70'000}; // the whole exchange; zero: no deadline of its own
};

// The header that carries the installation's device id: the backend stores it with what
// the call creates (a submitted request's "createdByDevice").
inline const QByteArray deviceIdHeader = QByteArrayLiteral("X-Velmor-Device-Id");

// Client of the callable HTTPS protocol: POST {"data": ...}, answer {"result": ...} or
// {"error": {"status", "message", "details"}}. Each call attaches the signed-in user's ID
// token as bearer, the attestation token and the device id when their sources yield
// one. Main thread only. A call copies what it needs when it starts, so the client may
// be destroyed while calls run; the network manager must outlive them.
class Client {
public:
    using DeviceIdProvider = std::function<QString()>; // an empty id sends no header

    Client(QNetworkAccessManager& network, Settings settings, std::shared_ptr<auth::UserSession> session = {},
           std::shared_ptr<AttestationTokenProvider> attestation = {}, DeviceIdProvider deviceId = {});

    // The address of the named function.
    QUrl url(const QString& name) const;

    // Calls the named function with data (JSON nulls are sent as null; an undefined
    // value inside an object drops its key, so build absent values as QJsonValue::Null)
    // and returns the answer's result.
    // Throws DomainError: errordomain::functions with the status code (3 ... 16), the
    // service's message as description, and user info "NSLocalizedDescription" (the
    // message), "code" ("not-found", "resource-exhausted" ...) and "details" (when the
    // service sent text); errordomain::network for a transport failure (refused
    // connection, unknown host, the time-out as urlerror::timedOut).
    QCoro::Task<QJsonValue> call(QString name, QJsonValue data) const;

private:
    struct Context;
    static QCoro::Task<QJsonValue> perform(std::shared_ptr<const Context> context, QString name,
                                           QJsonValue data);

    std::shared_ptr<const Context> context_;
};

} // namespace velmor::functions
