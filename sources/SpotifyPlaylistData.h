#pragma once

#include "sources/SpotifyPlaylistTrack.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// A Spotify playlist as read from the Web API.
struct SpotifyPlaylistData {
    QString playlistName;
    std::optional<QString> description;
    int trackCount = 0;                 // the tracks loaded: always tracks.size(), not the "total"
    QList<SpotifyPlaylistTrack> tracks; // in playlist order, page after page
    // A later page still failed after its retries: the tracks are those read before it.
    bool loadedInPart = false;
    // The service's count of the playlist's entries (unavailable ones included), when it gave one.
    std::optional<qint64> listedTotal;
};

} // namespace velmor
