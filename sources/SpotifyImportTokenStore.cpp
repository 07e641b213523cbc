#include "sources/SpotifyImportTokenStore.h"

#include "platform/instance/SharedInstance.h"

namespace velmor {

SpotifyImportTokenStore::SpotifyImportTokenStore(TokenClock clock) : clock_(std::move(clock)) {}

SpotifyImportTokenStore& SpotifyImportTokenStore::shared() {
    return SharedInstance<SpotifyImportTokenStore>::get(u"SpotifyImportTokenStore");
}

bool SpotifyImportTokenStore::isValid() const {
    return accessToken_ && !accessToken_->isEmpty() && expiry_ && clock_() < *expiry_;
}

void SpotifyImportTokenStore::store(QString accessToken, qint64 expiresInSeconds) {
    accessToken_ = std::move(accessToken);
    expiry_ = clock_().addSecs(expiresInSeconds - expiryMarginSeconds);
}

void SpotifyImportTokenStore::rejectToken(const QString& rejected) {
    if (accessToken_ != rejected)
        return;
    accessToken_.reset();
    expiry_.reset();
}

} // namespace velmor
