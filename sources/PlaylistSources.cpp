/*
 * Builds the sources in member declaration order, which the initializer list depends on. http_
 * comes before the token provider. The Spotify store is constructed before the grant that uses it.
 * Both token holders exist before the importers that take them.
 */
#include "sources/PlaylistSources.h"

namespace velmor {

PlaylistSources::PlaylistSources(QNetworkAccessManager& network, config::ServiceConfig config,
                                 SpotifyCredentialSource spotifyCredentials, PageRetryPacing pacing)
    : config_(std::move(config)), http_(network), musicTokens_(http_, config_.musicTokenUrl),
      spotifyGrant_(http_, spotifyTokens_, config_.spotifyAccountsUrl, std::move(spotifyCredentials)),
      appleMusic_(config_, musicTokens_, http_, pacing), spotify_(config_, spotifyGrant_, http_, pacing) {}

} // namespace velmor
