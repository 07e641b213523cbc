/*
 * Builds Spotify and Apple Music playlist answers as JSON, decodes them, and checks both the
 * tracks produced and how strict the decoding is. edited changes one value at a slash-separated
 * path of keys and array indexes. decodingFailure turns a thrown decoding error into its
 * description. Each table case breaks one key in a known-good answer and checks that the error
 * names that key's dotted location. Spotify pages skip and count null and local items, while an
 * Apple answer fails as a whole on any bad key, even in a playlist it does not use.
 */
#include "platform/errors/DecodingError.h"
#include "sources/AppleMusicPageDecoder.h"
#include "sources/SpotifyPageDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Compact JSON bytes, as a server body would arrive.
QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A Spotify track with its artists and an album. Unless withImages is false, the album has two
// images: the first 640 × 640, the second with a null height.
QJsonObject spotifyTrack(const QString& id, const QString& name, const QStringList& artists,
                         bool withImages = true) {
    QJsonArray artistObjects;
    for (const QString& artist : artists)
        artistObjects.append(QJsonObject{{u"name"_s, artist}, {u"id"_s, u"a1"_s}});
    QJsonArray images;
    if (withImages) {
        images.append(
            QJsonObject{{u"url"_s, u"https://i.scdn.example/640"_s}, {u"height"_s, 640}, {u"width"_s, 640}});
        images.append(QJsonObject{{u"url"_s, u"https://i.scdn.example/300"_s}, {u"height"_s, QJsonValue()}});
    }
    return QJsonObject{{u"id"_s, id},
                       {u"name"_s, name},
                       {u"artists"_s, artistObjects},
                       {u"album"_s, QJsonObject{{u"name"_s, u"Album"_s}, {u"images"_s, images}}},
                       {u"popularity"_s, 50}};
}

// A first-page wrapper with a null description, a total of 250 and a next URL, around the given
// items.
QJsonObject spotifyFirstPage(const QJsonArray& items) {
    return QJsonObject{
        {u"name"_s, u"Wedding"_s},
        {u"description"_s, QJsonValue()},
        {u"tracks"_s, QJsonObject{{u"total"_s, 250},
                                  {u"next"_s, u"https://api.spotify.com/v1/playlists/x/tracks?offset=100"_s},
                                  {u"items"_s, items}}}};
}

// Changes one value inside a JSON object by a path of keys and indexes.
QJsonValue edited(QJsonValue value, QStringList path, const std::function<QJsonValue(QJsonValue)>& edit) {
    // An empty path means the current value is the one to edit.
    if (path.isEmpty())
        return edit(value);
    const QString step = path.takeFirst();
    bool isIndex = false;
    // A step that parses as a whole number is taken as an array index, so an object key that looks
    // like a number cannot be reached.
    const int index = step.toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = value.toArray();
        // QJsonValue holds values, so the edited array is rebuilt and returned to replace the old
        // one in its parent.
        array[index] = edited(array.at(index), path, edit);
        return array;
    }
    QJsonObject object = value.toObject();
    const QJsonValue changed = edited(object.value(step), path, edit);
    // An undefined result from the edit removes the key; this is how removeKey deletes a field.
    if (changed.isUndefined())
        object.remove(step);
    else
        object[step] = changed;
    return object;
}

// The description of the decoding failure, or "" when the bytes decode.
template <typename Decode> QString decodingFailure(Decode decode, const QByteArray& body) {
    // Only DomainError is caught, and its domain must be decoding; any other exception escapes and
    // fails the test.
    try {
        decode(body);
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), errordomain::decoding);
        return error.localizedDescription();
    }
    // An empty string means the bytes decoded without error.
    return {};
}

// Table edits: removeKey deletes the key through the undefined rule in edited, toNull sets null,
// and toText puts a string where a number is expected.
const auto removeKey = [](const QJsonValue&) { return QJsonValue(QJsonValue::Undefined); };
const auto toNull = [](const QJsonValue&) { return QJsonValue(QJsonValue::Null); };
const auto toText = [](const QJsonValue&) { return QJsonValue(u"640"_s); };

} // namespace

// Deleted entries and local files are skipped and counted; the rest become tracks.
TEST(SpotifyPageDecoder, ReadsTracksAndCountsSkippedItems) {
    // A local file: null id, an album with a null name and no images, and is_local set on its
    // item.
    QJsonObject localFile = spotifyTrack(u"x"_s, u"My Edit"_s, {u"DJ"_s}, false);
    localFile[u"id"_s] = QJsonValue();
    localFile[u"album"_s] = QJsonObject{{u"name"_s, QJsonValue()}, {u"images"_s, QJsonArray()}};
    // Six items: two copies of one track, a null track, an item with no track key, the local file,
    // and a two-artist track without images.
    const QJsonArray items{
        QJsonObject{{u"track"_s, spotifyTrack(u"t1"_s, u"夜に駆ける"_s, {u"YOASOBI"_s})}},
        QJsonObject{{u"track"_s, QJsonValue()}},
        QJsonObject{{u"added_at"_s, u"2024-01-01T00:00:00Z"_s}},
        QJsonObject{{u"track"_s, localFile}, {u"is_local"_s, true}},
        QJsonObject{{u"track"_s, spotifyTrack(u"t2"_s, u"Duet"_s, {u"A"_s, u"B"_s}, false)}},
        QJsonObject{{u"track"_s, spotifyTrack(u"t1"_s, u"夜に駆ける"_s, {u"YOASOBI"_s})}},
    };
    const SpotifyFirstPage page = SpotifyPageDecoder::decodeResponse(bytes(spotifyFirstPage(items)));
    EXPECT_EQ(page.playlistName, u"Wedding"_s);
    EXPECT_FALSE(page.description);
    EXPECT_EQ(page.total, 250);
    // itemCount counts every item and nullCount the three skipped ones, so 6 = 3 tracks + 3
    // skipped.
    EXPECT_EQ(page.page.itemCount, 6);
    EXPECT_EQ(page.page.nullCount, 3);
    EXPECT_EQ(page.page.next, u"https://api.spotify.com/v1/playlists/x/tracks?offset=100"_s);
    // Artists join with ", ", and the artwork is the first image's URL. A track without images has
    // none, and the repeated t1 is kept rather than merged.
    const QList<SpotifyPlaylistTrack> expected{
        {u"t1"_s, u"夜に駆ける"_s, u"YOASOBI"_s, u"Album"_s, u"https://i.scdn.example/640"_s},
        {u"t2"_s, u"Duet"_s, u"A, B"_s, u"Album"_s, std::nullopt},
        {u"t1"_s, u"夜に駆ける"_s, u"YOASOBI"_s, u"Album"_s, u"https://i.scdn.example/640"_s},
    };
    EXPECT_EQ(page.page.tracks, expected);

    // A later page: an empty artist list gives an empty artist string, and a null next gives no
    // further page.
    const SpotifyTrackPage later = SpotifyPageDecoder::decodePaginatedResponse(bytes(
        QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"track"_s, spotifyTrack(u"t3"_s, u"S"_s, {})}}}},
                    {u"next"_s, QJsonValue()}}));
    ASSERT_EQ(later.tracks.size(), 1);
    EXPECT_EQ(later.tracks[0].artist, u""_s);
    EXPECT_FALSE(later.next);
}

// Any other missing, null or mistyped key makes the page undecodable, and says where.
TEST(SpotifyPageDecoder, StrictKeysNameWhereTheyFail) {
    // A one-track first page that decodes cleanly; each case breaks one thing in a copy of it.
    const QJsonObject good =
        spotifyFirstPage(QJsonArray{QJsonObject{{u"track"_s, spotifyTrack(u"t1"_s, u"Song"_s, {u"A"_s})}}});
    ASSERT_TRUE(decodingFailure(SpotifyPageDecoder::decodeResponse, bytes(good)).isEmpty());
    // named is a piece the error must contain: the dotted path with [n] for indexes, sometimes
    // with the kind of fault.
    const struct {
        QString path;
        std::function<QJsonValue(QJsonValue)> edit;
        QString named;
    } cases[] = {
        {u"name"_s, removeKey, u"is missing: \"name\""_s},
        {u"description"_s, [](const QJsonValue&) { return QJsonValue(5); },
         u"\"description\" is not a text"_s},
        {u"tracks/total"_s, removeKey, u"\"tracks.total\""_s},
        {u"tracks/total"_s, [](const QJsonValue&) { return QJsonValue(2.5); },
         u"\"tracks.total\" is not a whole"_s},
        {u"tracks/items"_s, toNull, u"\"tracks.items\""_s},
        {u"tracks/items/0"_s, toNull, u"\"tracks.items[0]\""_s},
        {u"tracks/next"_s, [](const QJsonValue&) { return QJsonValue(true); }, u"\"tracks.next\""_s},
        {u"tracks/items/0/track/id"_s, removeKey, u"\"tracks.items[0].track.id\""_s},
        {u"tracks/items/0/track/name"_s, toNull, u"\"tracks.items[0].track.name\""_s},
        {u"tracks/items/0/track/artists/0/name"_s, removeKey, u"\"tracks.items[0].track.artists[0].name\""_s},
        {u"tracks/items/0/track/album/name"_s, toNull, u"\"tracks.items[0].track.album.name\""_s},
        {u"tracks/items/0/track/album/images"_s, removeKey, u"\"tracks.items[0].track.album.images\""_s},
        {u"tracks/items/0/track/album/images/1/url"_s, removeKey,
         u"\"tracks.items[0].track.album.images[1].url\""_s},
        {u"tracks/items/0/track/album/images/0/height"_s, toText,
         u"\"tracks.items[0].track.album.images[0].height\" is not a whole number"_s},
        {u"tracks/items/0/track"_s, [](const QJsonValue&) { return QJsonValue(u"t1"_s); },
         u"\"tracks.items[0].track\" is not an object"_s},
    };
    for (const auto& c : cases) {
        // Splitting at '/' gives the steps edited expects, with numbers as array indexes.
        const QJsonValue broken = edited(good, c.path.split(u'/'), c.edit);
        const QString failure = decodingFailure(SpotifyPageDecoder::decodeResponse, bytes(broken.toObject()));
        EXPECT_TRUE(failure.contains(c.named)) << c.path.toStdString() << ": " << failure.toStdString();
    }
    // Truncated JSON, a top-level array, empty bytes, and a next value with invalid UTF-8 must
    // each fail as a decoding error.
    for (const QByteArray& notAPage : {QByteArray("{\"items\": ["), QByteArray("[]"), QByteArray(""),
                                       QByteArray("{\"items\": [], \"next\": \"\xff\"}")})
        EXPECT_FALSE(decodingFailure(SpotifyPageDecoder::decodePaginatedResponse, notAPage).isEmpty())
            << notAPage.data();
}

namespace {

// A song resource with a name and a fixed artist. Extra attributes are merged in and can overwrite
// those two.
QJsonObject appleTrack(const QString& id, const QString& name, const QJsonObject& extra = {}) {
    QJsonObject attributes{{u"name"_s, name}, {u"artistName"_s, u"Artist"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        attributes[it.key()] = it.value();
    return QJsonObject{{u"id"_s, id}, {u"type"_s, u"songs"_s}, {u"attributes"_s, attributes}};
}

// A playlist whose description sits under "standard", with a tracks relationship holding href,
// next and the given data.
QJsonObject applePlaylist(const QJsonArray& tracks) {
    return QJsonObject{
        {u"id"_s, u"pl.1"_s},
        {u"attributes"_s, QJsonObject{{u"name"_s, u"Ceremony"_s},
                                      {u"description"_s, QJsonObject{{u"standard"_s, u"For the aisle"_s}}}}},
        {u"relationships"_s, QJsonObject{{u"tracks"_s, QJsonObject{{u"href"_s, u"/v1/x"_s},
                                                                   {u"next"_s, u"/v1/x?offset=100"_s},
                                                                   {u"data"_s, tracks}}}}}};
}

} // namespace

// Tracks in order, the artwork at 200 × 200, absent album and artwork where the catalog has none.
TEST(AppleMusicPageDecoder, ReadsPlaylistAndTracks) {
    // Three tracks: templated artwork with an album, artwork with no url, and a plain artwork url
    // with no album.
    const QJsonArray tracks{
        appleTrack(u"1"_s, u"Кукушка"_s,
                   {{u"albumName"_s, u"Album"_s},
                    {u"artwork"_s, QJsonObject{{u"url"_s, u"https://is1.example/{w}x{h}bb-{w}.jpg"_s}}}}),
        appleTrack(u"2"_s, u"No Art"_s, {{u"artwork"_s, QJsonObject{{u"width"_s, 100}}}}),
        appleTrack(u"1"_s, u"Кукушка"_s,
                   {{u"artwork"_s, QJsonObject{{u"url"_s, u"https://is1.example/plain.jpg"_s}}}}),
    };
    const AppleMusicFirstAnswer answer = AppleMusicPageDecoder::decodeResponse(
        bytes(QJsonObject{{u"data"_s, QJsonArray{applePlaylist(tracks)}}}));
    ASSERT_TRUE(answer.hasPlaylist);
    EXPECT_EQ(answer.playlistName, u"Ceremony"_s);
    EXPECT_EQ(answer.description, u"For the aisle"_s);
    ASSERT_TRUE(answer.tracks);
    EXPECT_EQ(answer.tracks->next, u"/v1/x?offset=100"_s);
    // {w} and {h} become 200 wherever they appear. Artwork without a url gives none, and a url
    // without placeholders is kept as is. A missing albumName gives no album.
    const QList<AppleMusicTrack> expected{
        {u"1"_s, u"Кукушка"_s, u"Artist"_s, u"Album"_s, u"https://is1.example/200x200bb-200.jpg"_s},
        {u"2"_s, u"No Art"_s, u"Artist"_s, std::nullopt, std::nullopt},
        {u"1"_s, u"Кукушка"_s, u"Artist"_s, std::nullopt, u"https://is1.example/plain.jpg"_s},
    };
    EXPECT_EQ(answer.tracks->tracks, expected);

    // Without relationships the playlist still decodes, but it has no tracks page.
    QJsonObject bare = applePlaylist({});
    bare.remove(u"relationships"_s);
    const AppleMusicFirstAnswer withoutTracks =
        AppleMusicPageDecoder::decodeResponse(bytes(QJsonObject{{u"data"_s, QJsonArray{bare}}}));
    EXPECT_TRUE(withoutTracks.hasPlaylist);
    EXPECT_FALSE(withoutTracks.tracks);
    // An empty data array decodes to an answer without a playlist rather than failing.
    EXPECT_FALSE(AppleMusicPageDecoder::decodeResponse(R"({"data": []})").hasPlaylist);
}

// A missing, null or mistyped key fails the whole answer, and says where.
TEST(AppleMusicPageDecoder, StrictKeysNameWhereTheyFail) {
    // Two playlists, so a fault in the unused second one can be shown to fail the answer.
    const QJsonObject good{
        {u"data"_s, QJsonArray{applePlaylist(QJsonArray{appleTrack(u"1"_s, u"Song"_s)}), applePlaylist({})}}};
    ASSERT_TRUE(decodingFailure(AppleMusicPageDecoder::decodeResponse, bytes(good)).isEmpty());
    const struct {
        QString path;
        std::function<QJsonValue(QJsonValue)> edit;
        QString named;
    } cases[] = {
        {u"data"_s, removeKey, u"\"data\""_s},
        {u"data/0/id"_s, toNull, u"\"data[0].id\""_s},
        {u"data/0/attributes/name"_s, removeKey, u"\"data[0].attributes.name\""_s},
        {u"data/0/attributes/description/standard"_s, [](const QJsonValue&) { return QJsonValue(1); },
         u"\"data[0].attributes.description.standard\""_s},
        {u"data/0/relationships/tracks/data/0/attributes/artistName"_s, removeKey,
         u"\"data[0].relationships.tracks.data[0].attributes.artistName\""_s},
        {u"data/0/relationships/tracks/data/0/attributes/albumName"_s,
         [](const QJsonValue&) { return QJsonValue(1); }, u"albumName\" is not a text"_s},
        {u"data/0/relationships/tracks/data"_s, removeKey, u"\"data[0].relationships.tracks.data\""_s},
        {u"data/0/relationships/tracks/href"_s, [](const QJsonValue&) { return QJsonValue(1); }, u"href"_s},
        // Only the first playlist is used, but every one must decode.
        {u"data/1/attributes"_s, removeKey, u"\"data[1].attributes\""_s},
    };
    for (const auto& c : cases) {
        const QJsonValue broken = edited(good, c.path.split(u'/'), c.edit);
        const QString failure =
            decodingFailure(AppleMusicPageDecoder::decodeResponse, bytes(broken.toObject()));
        EXPECT_TRUE(failure.contains(c.named)) << c.path.toStdString() << ": " << failure.toStdString();
    }
    // A paginated Apple page must carry data; next alone is not enough.
    const QString page =
        decodingFailure(AppleMusicPageDecoder::decodePaginatedResponse, R"({"next": "/v1/x"})");
    EXPECT_TRUE(page.contains(u"\"data\""_s)) << page.toStdString();
}
