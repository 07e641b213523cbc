#pragma once

#include "sources/M3U8Track.h"

#include <QList>
#include <QString>

namespace velmor {

// A playlist file's entries.
struct M3U8PlaylistData {
    QString playlistName; // the file's name without its extension
    int trackCount = 0;   // always tracks.size()
    QList<M3U8Track> tracks;
};

} // namespace velmor
