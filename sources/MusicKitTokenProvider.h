#pragma once

#include "sources/TokenClock.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

namespace http {
class HttpClient;
}

// The developer token of the Apple Music catalog, asked of the service's music-token
// service (a plain GET of its configured address, answered {"token": ...}) and handed out
// for 12 hours from receipt. Held in memory only. Main thread; no locks: two calls that
// both find no valid token each send their own request, the later answer replacing the
// earlier. The token is never logged.
class MusicKitTokenProvider {
public:
    static constexpr qint64 tokenLifetimeSeconds = 43200;

    MusicKitTokenProvider(http::HttpClient& http, QUrl serviceUrl, TokenClock clock = systemTokenTime);

    // The stored token while it is valid (unless forceRefresh), else a new one. Fails with
    // URLError badURL (the address does not parse) or badServerResponse (not HTTP, or a
    // status other than 200), the transport failure, or the decoding failure of the
    // answer; a failure leaves the stored token as it was.
    QCoro::Task<QString> token(bool forceRefresh);

    // Drops the stored token when it is the one the catalog rejected, so that the next
    // import asks for a new one instead of offering it again until it expires.
    void rejectToken(const QString& rejected);

    const std::optional<QString>& cachedToken() const { return cachedToken_; }
    const std::optional<QDateTime>& tokenExpiration() const { return tokenExpiration_; }

    // The process's provider: the one the application's composition root built.
    static MusicKitTokenProvider& shared();

private:
    http::HttpClient& http_;
    QUrl serviceUrl_;
    TokenClock clock_;
    std::optional<QString> cachedToken_;
    std::optional<QDateTime> tokenExpiration_;
};

} // namespace velmor
