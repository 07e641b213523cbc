/*
 * Turns the catalog's playlist JSON into plain records: the first answer's playlist resources,
 * each with its name, description and first page of tracks, and each later page of tracks with its
 * next link. Every read goes through the strict JSON reader, so a required key that is missing or
 * null, or any key of the wrong kind, throws its DomainError and the whole answer fails. The
 * listed total is the one value whose oddity is swallowed rather than thrown.
 */
#include "sources/AppleMusicPageDecoder.h"

#include "platform/errors/DomainError.h"
#include "platform/json/JsonObjectReader.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

using json::JsonObjectReader;

AppleMusicTrack decodeTrack(const JsonObjectReader& resource) {
    AppleMusicTrack track;
    track.id = resource.text(u"id"_s);
    const JsonObjectReader attributes = resource.object(u"attributes"_s);
    track.title = attributes.text(u"name"_s);
    track.artist = attributes.text(u"artistName"_s);
    track.album = attributes.optionalText(u"albumName"_s);
    // Artwork is kept only when both the artwork object and its url template are present; either
    // one absent leaves artworkURL empty without failing.
    if (const auto artwork = attributes.optionalObject(u"artwork"_s)) {
        if (const auto urlTemplate = artwork->optionalText(u"url"_s))
            track.artworkURL = AppleMusicPageDecoder::artworkAddress(*urlTemplate);
    }
    return track;
}

QList<AppleMusicTrack> decodeTracks(const JsonObjectReader& holder) {
    QList<AppleMusicTrack> tracks;
    for (const JsonObjectReader& resource : holder.objects(u"data"_s))
        tracks.append(decodeTrack(resource));
    return tracks;
}

// An absent meta or total gives nothing, and so does a meta or total of the wrong kind, whose
// DomainError is caught here.
std::optional<qint64> listedTotal(const JsonObjectReader& tracks) {
    try {
        if (const auto meta = tracks.optionalObject(u"meta"_s))
            return meta->optionalInteger(u"total"_s);
    } catch (const DomainError&) {
        // Only the card's count reads it: an odd one does not spoil the answer.
    }
    return std::nullopt;
}

AppleMusicFirstAnswer decodePlaylist(const JsonObjectReader& resource) {
    AppleMusicFirstAnswer playlist;
    playlist.hasPlaylist = true;
    // The id is read only to require it: a missing or non-text id throws even though its value is
    // not kept.
    resource.text(u"id"_s);
    const JsonObjectReader attributes = resource.object(u"attributes"_s);
    playlist.playlistName = attributes.text(u"name"_s);
    if (const auto description = attributes.optionalObject(u"description"_s))
        playlist.description = description->optionalText(u"standard"_s);
    if (const auto relationships = resource.optionalObject(u"relationships"_s)) {
        if (const auto tracks = relationships->optionalObject(u"tracks"_s)) {
            // The href is read for its check alone: an absent one passes, one of the wrong kind
            // throws.
            tracks->optionalText(u"href"_s);
            playlist.tracks = AppleMusicTrackPage{decodeTracks(*tracks), tracks->optionalText(u"next"_s)};
            playlist.total = listedTotal(*tracks);
        }
    }
    return playlist;
}

} // namespace

QString AppleMusicPageDecoder::artworkAddress(QString urlTemplate) {
    // Example: a template ending in "{w}x{h}bb.jpg" becomes "200x200bb.jpg".
    return urlTemplate.replace(u"{w}"_s, u"200"_s).replace(u"{h}"_s, u"200"_s);
}

AppleMusicFirstAnswer AppleMusicPageDecoder::decodeResponse(QByteArrayView body) {
    const QList<JsonObjectReader> resources = JsonObjectReader::parse(body).objects(u"data"_s);
    // Every resource must decode, though only the first is used.
    QList<AppleMusicFirstAnswer> playlists;
    for (const JsonObjectReader& resource : resources)
        playlists.append(decodePlaylist(resource));
    // A "data" array with no resources gives the default answer, whose hasPlaylist is false; the
    // importer turns that into invalidResponse.
    return playlists.isEmpty() ? AppleMusicFirstAnswer{} : playlists.first();
}

AppleMusicTrackPage AppleMusicPageDecoder::decodePaginatedResponse(QByteArrayView body) {
    const JsonObjectReader page = JsonObjectReader::parse(body);
    // A page without "next" gives an empty next, which ends the importer's paging.
    return AppleMusicTrackPage{decodeTracks(page), page.optionalText(u"next"_s)};
}

} // namespace velmor
