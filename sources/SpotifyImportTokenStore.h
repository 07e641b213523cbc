#pragma once

#include "sources/TokenClock.h"

#include <QString>
#include <optional>

namespace velmor {

// The application-level Spotify access token, in memory only: every launch starts
// without one. Main thread.
class SpotifyImportTokenStore {
public:
    // A token is no longer used from 30 seconds before the end of its lifetime.
    static constexpr qint64 expiryMarginSeconds = 30;
    // A longer lifetime counts as a day; one of zero or less as already expired.
    static constexpr qint64 longestLifetimeSeconds = 24 * 60 * 60;

    explicit SpotifyImportTokenStore(TokenClock clock = systemTokenTime);

    // A non-empty token whose expiry has not come.
    bool isValid() const;

    // Keeps a token received now, valid for its lifetime (bounded) less the margin.
    void store(QString accessToken, qint64 expiresInSeconds);
    // Drops the stored token when it is the one the Web API rejected, so that the next
    // read asks for a new one instead of offering it again until it expires.
    void rejectToken(const QString& rejected);

    const std::optional<QString>& accessToken() const { return accessToken_; }
    const std::optional<QDateTime>& expiry() const { return expiry_; }

    // The process's store: the one the application's composition root built.
    static SpotifyImportTokenStore& shared();

private:
    TokenClock clock_;
    std::optional<QString> accessToken_;
    std::optional<QDateTime> expiry_;
};

} // namespace velmor
