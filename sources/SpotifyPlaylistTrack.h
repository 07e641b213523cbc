#pragma once

#include <QString>
#include <optional>

namespace velmor {

// One track of a Spotify playlist. A track the playlist lists twice occurs twice, with the
// same id.
struct SpotifyPlaylistTrack {
    QString id;                        // the catalogue id
    QString title;                     // "name"
    QString artist;                    // every artist's "name", joined with ", "
    std::optional<QString> album;      // the album's "name"; always present (may be empty)
    std::optional<QString> artworkURL; // the first of the album's images

    bool operator==(const SpotifyPlaylistTrack&) const = default;
};

} // namespace velmor
