/*
 * Copies each source's playlist record into the one form the import sheets show and submit, and
 * derives the card's part-load text and artwork from it. Link records keep each track's artwork
 * and their part-load facts; file records keep neither.
 */
#include "imports/LoadedPlaylist.h"

#include "sources/AppleMusicPlaylistData.h"
#include "sources/M3U8PlaylistData.h"
#include "sources/SpotifyPlaylistData.h"

namespace velmor {

namespace {

// Apple Music and Spotify records have the same member names, so one template serves both.
template <typename Record> LoadedPlaylist withArtwork(const Record& playlist) {
    // The aggregate follows the field order: name, count, empty tracks, then the part flag and
    // listed total.
    LoadedPlaylist loaded{
        playlist.playlistName, playlist.trackCount, {}, playlist.loadedInPart, playlist.listedTotal};
    loaded.tracks.reserve(playlist.tracks.size());
    for (const auto& track : playlist.tracks)
        loaded.tracks.append(ImportTrack{track.title, track.artist, track.artworkURL});
    return loaded;
}

} // namespace

// The count is the record's trackCount, not tracks.size(). For example, 40 read of 120 listed
// gives "40 of 120 songs loaded: the service stopped answering".
std::optional<QString> LoadedPlaylist::loadedInPartText() const {
    if (!loadedInPart)
        return std::nullopt;
    QString text = QString::number(trackCount);
    if (listedTotal)
        text += QStringLiteral(" of ") + QString::number(*listedTotal);
    return text + QStringLiteral(" songs loaded: the service stopped answering");
}

// A present but empty address is skipped, so the card takes the next track that has a real
// address; if none has one, there is nothing.
std::optional<QString> LoadedPlaylist::artworkURL() const {
    for (const ImportTrack& track : tracks) {
        if (track.artworkURL && !track.artworkURL->isEmpty())
            return track.artworkURL;
    }
    return std::nullopt;
}

LoadedPlaylist LoadedPlaylist::from(const AppleMusicPlaylistData& playlist) {
    return withArtwork(playlist);
}

LoadedPlaylist LoadedPlaylist::from(const SpotifyPlaylistData& playlist) {
    return withArtwork(playlist);
}

LoadedPlaylist LoadedPlaylist::from(const M3U8PlaylistData& playlist) {
    // The part flag and the listed total stay at their defaults of false and none, so
    // loadedInPartText gives nothing for a file.
    LoadedPlaylist loaded{playlist.playlistName, playlist.trackCount, {}};
    loaded.tracks.reserve(playlist.tracks.size());
    // An entry's path stays on this machine; it has no artwork.
    for (const M3U8Track& track : playlist.tracks)
        loaded.tracks.append(ImportTrack{track.title, track.artist, std::nullopt});
    return loaded;
}

} // namespace velmor
