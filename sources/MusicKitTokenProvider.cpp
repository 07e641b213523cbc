/*
 * Keeps one Apple Music developer token in memory, together with its expiry. token returns the
 * cached token while the injected clock is still before the expiry. Otherwise it sends a plain GET
 * to the configured address, reads "token" from the JSON answer and stores it with an expiry
 * tokenLifetimeSeconds later. rejectToken clears the token and its expiry together, and only when
 * the catalog refused exactly the cached token.
 */
#include "sources/MusicKitTokenProvider.h"

#include "platform/config/ServiceConfig.h"
#include "platform/errors/NetworkError.h"
#include "platform/http/HttpClient.h"
#include "platform/instance/SharedInstance.h"
#include "platform/json/JsonObjectReader.h"
#include "platform/log/Log.h"
#include "sources/LoggedBody.h"

using namespace Qt::StringLiterals;

namespace velmor {

MusicKitTokenProvider::MusicKitTokenProvider(http::HttpClient& http, QUrl serviceUrl, TokenClock clock)
    : http_(http), serviceUrl_(std::move(serviceUrl)), clock_(std::move(clock)) {}

MusicKitTokenProvider& MusicKitTokenProvider::shared() {
    return SharedInstance<MusicKitTokenProvider>::get(u"MusicKitTokenProvider");
}

void MusicKitTokenProvider::rejectToken(const QString& rejected) {
    // A late rejection of an older token, arriving after a newer one was stored, leaves the newer
    // one in place.
    if (cachedToken_ != rejected)
        return;
    cachedToken_.reset();
    tokenExpiration_.reset();
}

QCoro::Task<QString> MusicKitTokenProvider::token(bool forceRefresh) {
    // The comparison is strict: at the exact expiry instant a new token is fetched.
    if (!forceRefresh && cachedToken_ && tokenExpiration_ && *tokenExpiration_ > clock_()) {
        QString stored = *cachedToken_;
        co_return stored;
    }

    // Sent exactly as configured: no path or query is added, no header of our own.
    http::HttpRequest request;
    request.url = serviceUrl_;
    const http::HttpResponse response = co_await http_.send(std::move(request));

    if (!response.isHttp()) {
        logLine(u"🎵 TokenProvider: invalid response type"_s);
        throw urlError(urlerror::badServerResponse);
    }
    if (response.statusCode != 200) {
        // The "token" key is handed to bodyForLog so the log line does not carry it; a body that
        // is not UTF-8 is logged as a placeholder.
        const QString body = bodyForLog(response.body, {u"token"_s}).value_or(u"<non-utf8>"_s);
        logLine(u"🎵 TokenProvider: status="_s + QString::number(response.statusCode) + u", body="_s + body);
        throw urlError(urlerror::badServerResponse);
    }
    QString received = json::JsonObjectReader::parse(response.body).text(u"token"_s);
    cachedToken_ = received;
    // The lifetime counts from receipt: with the clock at 10:00:00, the token is handed out until
    // 22:00:00.
    tokenExpiration_ = clock_().addSecs(tokenLifetimeSeconds);
    co_return received;
}

} // namespace velmor
