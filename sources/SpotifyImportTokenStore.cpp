/*
 * Holds the single in-memory application token, with an expiry computed from the injected clock at
 * the moment of storing.
 */
#include "sources/SpotifyImportTokenStore.h"

#include "platform/instance/SharedInstance.h"

#include <algorithm>

namespace velmor {

SpotifyImportTokenStore::SpotifyImportTokenStore(TokenClock clock) : clock_(std::move(clock)) {}

SpotifyImportTokenStore& SpotifyImportTokenStore::shared() {
    return SharedInstance<SpotifyImportTokenStore>::get(u"SpotifyImportTokenStore");
}

bool SpotifyImportTokenStore::isValid() const {
    // Every condition must hold: a token present, non-empty, with an expiry, and the clock
    // strictly before it.
    return accessToken_ && !accessToken_->isEmpty() && expiry_ && clock_() < *expiry_;
}

void SpotifyImportTokenStore::store(QString accessToken, qint64 expiresInSeconds) {
    accessToken_ = std::move(accessToken);
    // The lifetime comes from the network: bounded first, so the arithmetic cannot overflow.
    const qint64 lifetime = std::clamp(expiresInSeconds, qint64(0), longestLifetimeSeconds);
    // Examples: 3600 gives now + 3570 seconds; 0 gives now − 30, already invalid; a huge value
    // gives 86370 seconds.
    expiry_ = clock_().addSecs(lifetime - expiryMarginSeconds);
}

void SpotifyImportTokenStore::rejectToken(const QString& rejected) {
    // A rejection of an older token leaves a newer one in place; with nothing stored, nothing
    // changes.
    if (accessToken_ != rejected)
        return;
    accessToken_.reset();
    expiry_.reset();
}

} // namespace velmor
