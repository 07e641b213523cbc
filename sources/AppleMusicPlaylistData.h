#pragma once

#include "sources/AppleMusicTrack.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// An Apple Music playlist as read from the catalog.
struct AppleMusicPlaylistData {
    QString playlistName;
    std::optional<QString> description; // the "standard" description
    int trackCount = 0;                 // the tracks loaded: always tracks.size()
    QList<AppleMusicTrack> tracks;      // in catalog order, page after page
    // A later page still failed after its retries: the tracks are those read before it.
    bool loadedInPart = false;
    // The service's count of the playlist's entries (unavailable ones included), when it gave one.
    std::optional<qint64> listedTotal;
};

} // namespace velmor
