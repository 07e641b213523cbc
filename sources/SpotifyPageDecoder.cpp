/*
 * Turns the Web API's playlist JSON into plain records. Both entry points go through decodeItems.
 * decodeItems walks the "items" array, counts every entry, skips those without a usable track and
 * decodes the rest with decodeTrack. decodeResponse first reads the playlist's name and
 * description, and the "tracks" object that carries the first page.
 */
#include "sources/SpotifyPageDecoder.h"

#include "platform/json/JsonObjectReader.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

using json::JsonObjectReader;

SpotifyPlaylistTrack decodeTrack(const JsonObjectReader& track) {
    SpotifyPlaylistTrack decoded;
    decoded.id = track.text(u"id"_s);
    decoded.title = track.text(u"name"_s);
    QStringList artists;
    // Artists "A" and "B" give "A, B"; no artists give an empty text.
    for (const JsonObjectReader& artist : track.objects(u"artists"_s))
        artists.append(artist.text(u"name"_s));
    decoded.artist = artists.join(u", "_s);
    const JsonObjectReader album = track.object(u"album"_s);
    decoded.album = album.text(u"name"_s);
    const QList<JsonObjectReader> images = album.objects(u"images"_s);
    for (const JsonObjectReader& image : images) {
        const QString url = image.text(u"url"_s);
        image.optionalInteger(u"height"_s);
        image.optionalInteger(u"width"_s);
        // Only the first image's URL is kept, whatever its size; every image is still read in
        // turn.
        if (!decoded.artworkURL)
            decoded.artworkURL = url;
    }
    return decoded;
}

SpotifyTrackPage decodeItems(const JsonObjectReader& page) {
    SpotifyTrackPage decoded;
    const QList<JsonObjectReader> items = page.objects(u"items"_s);
    // itemCount includes the skipped entries, so itemCount minus nullCount equals tracks.size().
    decoded.itemCount = items.size();
    for (const JsonObjectReader& item : items) {
        const std::optional<JsonObjectReader> track = item.optionalObject(u"track"_s);
        // A local file is listed with a null id; it has no catalogue entry to request.
        if (!track || track->isNull(u"id"_s)) {
            ++decoded.nullCount;
            continue;
        }
        decoded.tracks.append(decodeTrack(*track));
    }
    // When this yields nothing, the importer's paging loop stops after this page.
    decoded.next = page.optionalText(u"next"_s);
    return decoded;
}

} // namespace

SpotifyFirstPage SpotifyPageDecoder::decodeResponse(QByteArrayView body) {
    const JsonObjectReader playlist = JsonObjectReader::parse(body);
    SpotifyFirstPage decoded;
    decoded.playlistName = playlist.text(u"name"_s);
    decoded.description = playlist.optionalText(u"description"_s);
    // On the first answer the page sits under "tracks"; later pages are the page object itself.
    const JsonObjectReader tracks = playlist.object(u"tracks"_s);
    decoded.total = tracks.integer(u"total"_s);
    decoded.page = decodeItems(tracks);
    return decoded;
}

SpotifyTrackPage SpotifyPageDecoder::decodePaginatedResponse(QByteArrayView body) {
    return decodeItems(JsonObjectReader::parse(body));
}

} // namespace velmor
