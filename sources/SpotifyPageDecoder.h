#pragma once

#include "sources/SpotifyPlaylistTrack.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// The entries of one page of a playlist's items.
struct SpotifyTrackPage {
    QList<SpotifyPlaylistTrack> tracks;
    qsizetype itemCount = 0;
    // Items without a track (deleted or unavailable, absent or null) and items whose
    // track has a null "id" (the DJ's local files): skipped.
    qsizetype nullCount = 0;
    std::optional<QString> next; // the link to the next page
};

// The playlist object with its first page.
struct SpotifyFirstPage {
    QString playlistName;
    std::optional<QString> description;
    qint64 total = 0; // the items the service counts, null ones included
    SpotifyTrackPage page;
};

// Decodes the Web API's playlist answers strictly: a required key missing or null, or any
// key of another kind, throws the decoding DomainError naming the key. Pure functions of
// the bytes.
class SpotifyPageDecoder {
public:
    // The first answer ("name", "description", "tracks" with "total", "next", "items").
    static SpotifyFirstPage decodeResponse(QByteArrayView body);
    // A further page ("items", "next").
    static SpotifyTrackPage decodePaginatedResponse(QByteArrayView body);
};

} // namespace velmor
