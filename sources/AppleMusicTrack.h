#pragma once

#include <QString>
#include <optional>

namespace velmor {

// One song of an Apple Music playlist. A song the playlist lists twice occurs twice, with
// the same id.
struct AppleMusicTrack {
    QString id;                        // the catalog's id of the song
    QString title;                     // "name"
    QString artist;                    // "artistName"
    std::optional<QString> album;      // "albumName"
    std::optional<QString> artworkURL; // the artwork template at 200 × 200

    bool operator==(const AppleMusicTrack&) const = default;
};

} // namespace velmor
