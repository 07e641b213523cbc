#pragma once

#include "sources/AppleMusicTrack.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// The tracks of one catalog answer, with the link to the next page.
struct AppleMusicTrackPage {
    QList<AppleMusicTrack> tracks;
    std::optional<QString> next;
};

// The first playlist resource of the catalog's first answer.
struct AppleMusicFirstAnswer {
    bool hasPlaylist = false; // false: "data" was empty
    QString playlistName;
    std::optional<QString> description;
    // The playlist's "relationships"."tracks"; absent when the playlist has none.
    std::optional<AppleMusicTrackPage> tracks;
    // The tracks relationship's "meta"."total", the catalog's count of the playlist's
    // tracks; absent (also when of another kind: it only informs) when not given.
    std::optional<qint64> total;
};

// Decodes the catalog's playlist answers strictly: a required key missing or null, or any
// key of another kind, throws the decoding DomainError naming the key. Pure functions of
// the bytes.
class AppleMusicPageDecoder {
public:
    // The first answer: "data", an array of playlist resources, of which the first is used.
    static AppleMusicFirstAnswer decodeResponse(QByteArrayView body);
    // A further page: "data" (track resources) and "next".
    static AppleMusicTrackPage decodePaginatedResponse(QByteArrayView body);

    // The artwork template with every "{w}" and then every "{h}" replaced by "200".
    static QString artworkAddress(QString urlTemplate);
};

} // namespace velmor
