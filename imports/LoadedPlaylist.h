#pragma once

#include "imports/ImportTrack.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

struct AppleMusicPlaylistData;
struct M3U8PlaylistData;
struct SpotifyPlaylistData;

// A playlist as an import sheet shows and submits it, whatever source read it: the name
// and count of its card and its tracks in playlist order.
struct LoadedPlaylist {
    QString playlistName;
    int trackCount = 0; // the record's count of tracks actually read
    QList<ImportTrack> tracks;
    // The reader stopped at a later page that kept failing: the tracks are a part of the
    // playlist, which the service counts as listedTotal entries when it said.
    bool loadedInPart = false;
    std::optional<qint64> listedTotal;

    // For a playlist read in part, what the card says instead of "Playlist loaded
    // successfully": "<loaded> of <total> songs loaded: the service stopped answering"
    // (without " of <total>" when the service gave no count); nothing for a whole one.
    std::optional<QString> loadedInPartText() const;

    // The artwork of the card: the first track's that has one.
    std::optional<QString> artworkURL() const;

    // The links' tracks keep their artwork; a file's entries never send one.
    static LoadedPlaylist from(const AppleMusicPlaylistData& playlist);
    static LoadedPlaylist from(const SpotifyPlaylistData& playlist);
    static LoadedPlaylist from(const M3U8PlaylistData& playlist);
};

// The playlist a reader's task yields, as a sheet holds it; the reader's failure, unchanged.
template <typename Record> QCoro::Task<LoadedPlaylist> loadedFrom(QCoro::Task<Record> reading) {
    const Record record = co_await reading;
    LoadedPlaylist loaded = LoadedPlaylist::from(record);
    co_return loaded;
}

} // namespace velmor
