/*
 * Builds one PlaylistLinkSource per service: a loader lambda that captures that service's importer
 * by value, a placeholder, and an example link built from the configured web domain. The Apple
 * Music loader passes the link as typed, while the Spotify loader first extracts a playlist id.
 */
#include "imports/PlaylistLinkSource.h"

#include "sources/PlaylistSources.h"
#include "sources/SpotifyImportError.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Parameters are taken by value so they live in the coroutine frame across the co_await.
QCoro::Task<LoadedPlaylist> readSpotifyLink(SpotifyPlaylistImporter importer, QString link,
                                            CancellationToken cancel) {
    const std::optional<QString> playlistId = importer.extractPlaylistID(link);
    // With no id, the task fails before any request is made, and the thrown error becomes the
    // task's error.
    if (!playlistId)
        throw SpotifyImportError::missingPlaylistID();
    QCoro::Task<LoadedPlaylist> reading = loadedFrom(importer.fetchPlaylist(*playlistId, std::move(cancel)));
    LoadedPlaylist loaded = co_await reading;
    co_return loaded;
}

} // namespace

PlaylistLinkSource PlaylistLinkSource::appleMusic(const PlaylistSources& sources) {
    return {[importer = sources.appleMusic()](QString link, CancellationToken cancel) {
                // The whole link is handed to the importer, and loadedFrom adapts its result to
                // the loader's task type.
                return loadedFrom(importer.importPlaylist(std::move(link), std::move(cancel)));
            },
            u"Paste Apple Music playlist URL"_s,
            u"https://"_s + sources.config().appleMusicWebDomain + u"/us/playlist/my-playlist/pl.u-..."_s};
}

PlaylistLinkSource PlaylistLinkSource::spotify(const PlaylistSources& sources) {
    return {[importer = sources.spotify()](QString link, CancellationToken cancel) {
                return readSpotifyLink(importer, std::move(link), std::move(cancel));
            },
            u"Paste Spotify playlist URL"_s,
            u"https://"_s + sources.config().spotifyWebDomain + u"/playlist/37i9dQZF1DXcBWIGoYBM5M"_s};
}

} // namespace velmor
