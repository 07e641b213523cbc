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
};

} // namespace velmor
