#pragma once

#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "sources/AppleMusicPlaylistImporter.h"
#include "sources/M3U8PlaylistImporter.h"
#include "sources/MusicKitTokenProvider.h"
#include "sources/SpotifyAppCredentials.h"
#include "sources/SpotifyClientCredentials.h"
#include "sources/SpotifyImportTokenStore.h"
#include "sources/SpotifyPlaylistImporter.h"

class QNetworkAccessManager;

namespace velmor {

// The playlist sources of the process, built once by the composition root over its
// network access manager and the loaded service configuration: the URL-loading client,
// the music token provider, the Spotify token store and grant, and the three readers. The
// root registers the token provider, store and grant behind their shared() accessors.
// Main thread; lives as long as the screens that read playlists.
class PlaylistSources {
public:
    // The web readers try a failing later page again with the pacing (tests shorten it).
    PlaylistSources(QNetworkAccessManager& network, config::ServiceConfig config,
                    SpotifyCredentialSource spotifyCredentials = runtimeSpotifyCredentials,
                    PageRetryPacing pacing = {});
    PlaylistSources(const PlaylistSources&) = delete;
    PlaylistSources& operator=(const PlaylistSources&) = delete;

    const config::ServiceConfig& config() const { return config_; }
    // The process's URL-loading client (also the update check's).
    http::HttpClient& http() { return http_; }
    const AppleMusicPlaylistImporter& appleMusic() const { return appleMusic_; }
    const SpotifyPlaylistImporter& spotify() const { return spotify_; }
    const M3U8PlaylistImporter& m3u8() const { return m3u8_; }
    MusicKitTokenProvider& musicTokens() { return musicTokens_; }
    SpotifyImportTokenStore& spotifyTokens() { return spotifyTokens_; }
    SpotifyClientCredentials& spotifyGrant() { return spotifyGrant_; }

private:
    config::ServiceConfig config_;
    http::HttpClient http_;
    MusicKitTokenProvider musicTokens_;
    SpotifyImportTokenStore spotifyTokens_;
    SpotifyClientCredentials spotifyGrant_;
    AppleMusicPlaylistImporter appleMusic_;
    SpotifyPlaylistImporter spotify_;
    M3U8PlaylistImporter m3u8_;
};

} // namespace velmor
