#include "platform/errors/NetworkError.h"
#include "sources/SpotifyImportError.h"
#include "sources/SpotifyPlaylistImporter.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/LogCapture.h"

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

const QString wedding = u"velmorWedding250"_s;
const QString firstPage = u"/v1/playlists/velmorWedding250"_s;
const QString laterPages = u"/v1/playlists/velmorWedding250/tracks"_s;

class SpotifyImporterLive : public test::LiveSources {
protected:
    SpotifyPlaylistData fetch(const QString& id) { return test::run(importer.fetchPlaylist(id)); }
    QList<test::RecordedRequest> apiRequests() const {
        QList<test::RecordedRequest> api;
        for (const test::RecordedRequest& request : standIn.requests())
            if (request.target.startsWith(u"/v1/"_s))
                api.append(request);
        return api;
    }
    qsizetype grantRequests() const { return standIn.requests().size() - apiRequests().size(); }
    QString pageLink(int offset) const {
        return standIn.base().toString() + laterPages + u"?offset="_s + QString::number(offset) +
               u"&limit=100"_s;
    }

    SpotifyPlaylistImporter importer{standIn.config(), spotifyGrant, http};
};

} // namespace

// 250 entries over three pages: deleted entries and local files skipped and counted, the
// rest in order; the application token on every page.
TEST_F(SpotifyImporterLive, ReadsEveryPageInOrder) {
    test::LogCapture log;
    const SpotifyPlaylistData playlist = fetch(wedding);
    EXPECT_EQ(log.lines(), QStringList({
                               u"✅ Spotify Client Credentials token obtained, expires in 3600s"_s,
                               u"📊 Playlist has 250 total tracks"_s,
                               u"📊 Next URL: "_s + pageLink(100),
                               u"📥 Loaded 98 tracks from playlist (page 1) - 100 items, 2 null/deleted"_s,
                               u"📥 Fetching page 2 of tracks..."_s,
                               u"📥 Loaded 99 tracks from page 2 (total: 197) - 100 items, 1 null/deleted"_s,
                               u"📥 Fetching page 3 of tracks..."_s,
                               u"📥 Loaded 49 tracks from page 3 (total: 246) - 50 items, 1 null/deleted"_s,
                               u"✅ Total tracks loaded: 246"_s,
                           }));

    EXPECT_EQ(playlist.playlistName, u"Wedding Reception — Velmor"_s);
    EXPECT_EQ(playlist.trackCount, 246);
    ASSERT_EQ(playlist.tracks.size(), 246);
    QStringList expectedIds;
    for (int n = 1; n <= 250; ++n)
        if (n != 18 && n != 151 && n != 43 && n != 202) // deleted: 18, 151; local files: 43, 202
            expectedIds.append(
                QString(u"wed"_s + QString::number(n).rightJustified(4, u'0')).leftJustified(22, u'x'));
    QStringList ids;
    for (const SpotifyPlaylistTrack& track : playlist.tracks)
        ids.append(track.id);
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(playlist.tracks[3].title, u"夜に駆ける"_s);
    EXPECT_EQ(playlist.tracks[5].artist, u"Band 6, Featured Singer"_s);
    EXPECT_EQ(playlist.tracks[7].album, u""_s);
    EXPECT_FALSE(playlist.tracks[2].artworkURL);
    EXPECT_EQ(playlist.tracks[0].artworkURL, u"https://i.scdn.example/image/wed0001"_s);

    const QList<test::RecordedRequest> api = apiRequests();
    ASSERT_EQ(api.size(), 3);
    EXPECT_EQ(api[0].requestLine(), u"GET "_s + firstPage + u"?limit=100 HTTP/1.1"_s);
    EXPECT_EQ(api[1].requestLine(),
              u"GET "_s + laterPages + u"?offset=100&limit=100 HTTP/1.1"_s); // absolute link
    EXPECT_EQ(api[2].requestLine(),
              u"GET "_s + laterPages + u"?offset=200&limit=100 HTTP/1.1"_s); // relative link
    for (const test::RecordedRequest& request : api) {
        EXPECT_TRUE(request.header(u"Authorization"_s) == u"Bearer "_s + *spotifyStore.accessToken())
            << request.target.toStdString() << ": not the application token";
        EXPECT_EQ(request.header(u"Accept"_s), u"application/json"_s);
    }
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(*spotifyStore.accessToken())) << "a log line holds the token";
}

// The first page's status decides: 401 unauthorized (the token is dropped), any other invalid.
TEST_F(SpotifyImporterLive, FirstPageStatus) {
    const struct {
        int status;
        SpotifyImportError::Case expected;
        QStringList log;
    } cases[] = {
        {401, SpotifyImportError::Case::unauthorized, {}},
        {403,
         SpotifyImportError::Case::invalidResponse,
         {u"❌ Spotify API error: 403"_s, u"Response: {\"error\":{\"status\":403}}"_s}},
        {404,
         SpotifyImportError::Case::invalidResponse,
         {u"❌ Spotify API error: 404"_s, u"Response: {\"error\":{\"status\":404}}"_s}},
        {500,
         SpotifyImportError::Case::invalidResponse,
         {u"❌ Spotify API error: 500"_s, u"Response: {\"error\":{\"status\":500}}"_s}},
    };
    test::run(spotifyGrant.getToken());
    for (const auto& c : cases) {
        standIn.script({rule(
            firstPage, {{u"status"_s, c.status},
                        {u"json"_s, QJsonObject{{u"error"_s, QJsonObject{{u"status"_s, c.status}}}}}})});
        test::LogCapture log;
        const auto error = failureOf(importer.fetchPlaylist(wedding));
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->domain(), SpotifyImportError::domain());
        EXPECT_EQ(error->code(), int(c.expected)) << c.status;
        QStringList lines = log.lines();
        lines.removeIf(
            [](const QString& line) { return line.startsWith(u"✅ Spotify Client Credentials"_s); });
        EXPECT_EQ(lines, c.log) << c.status;
    }
    // The token rejected by the 401 was dropped: one new grant after it.
    EXPECT_EQ(grantRequests(), 2);
}

// A later page that fails ends the paging with what was loaded; a lost connection fails it all.
TEST_F(SpotifyImporterLive, LaterPageFailures) {
    const struct {
        const char* what;
        QJsonObject answer;
        QString page;
        std::optional<int> tracks;
        QStringList logged;
    } cases[] = {
        {"429 on page 3",
         {{u"status"_s, 429}, {u"body"_s, u"slow down"_s}},
         u"offset=200"_s,
         197,
         {u"⚠️ Failed to fetch page 3 - HTTP 429"_s, u"Error response: slow down"_s}},
        {"401 on page 2",
         {{u"status"_s, 401}, {u"bodyBase64"_s, u"//4="_s}},
         u"offset=100"_s,
         98,
         {u"⚠️ Failed to fetch page 2 - HTTP 401"_s}},
        {"undecodable page 2",
         {{u"body"_s, u"{\"items\": ["_s}},
         u"offset=100"_s,
         98,
         {u"Response data: {\"items\": ["_s}},
        {"a page 2 track without a name",
         {{u"json"_s,
           QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"track"_s, QJsonObject{{u"id"_s, u"x"_s}}}}}}}}},
         u"offset=100"_s,
         98,
         {u"❌ Failed to decode page 2: The data couldn't be read because it is missing: \"items[0].track.name\"."_s}},
        {"dropped on page 2", {{u"action"_s, u"drop"_s}}, u"offset=100"_s, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        standIn.script({rule(laterPages, c.answer, c.page)});
        test::LogCapture log;
        if (c.tracks) {
            const SpotifyPlaylistData playlist = fetch(wedding);
            EXPECT_EQ(playlist.trackCount, *c.tracks) << c.what;
            for (const QString& line : c.logged)
                EXPECT_TRUE(log.lines().contains(line))
                    << c.what << ": " << log.lines().join(u'\n').toStdString();
            EXPECT_EQ(log.lines().last(), u"✅ Total tracks loaded: "_s + QString::number(*c.tracks))
                << c.what;
        } else {
            const auto error = failureOf(importer.fetchPlaylist(wedding));
            ASSERT_TRUE(error) << c.what;
            EXPECT_EQ(error->code(), urlerror::networkConnectionLost) << c.what;
        }
    }
}

// A page link off the Web API's address is never followed: nothing is sent there.
TEST_F(SpotifyImporterLive, FollowsLinksOnlyOnTheWebApi) {
    const QString foreign = standIn.elsewhere().toString() + laterPages + u"?offset=200&limit=100"_s;
    const QJsonObject item{{u"track"_s, QJsonObject{{u"id"_s, u"t"_s},
                                                    {u"name"_s, u"S"_s},
                                                    {u"artists"_s, QJsonArray()},
                                                    {u"album"_s, QJsonObject{{u"name"_s, u""_s},
                                                                             {u"images"_s, QJsonArray()}}}}}};
    standIn.script(
        {rule(laterPages, {{u"json"_s, QJsonObject{{u"items"_s, QJsonArray{item}}, {u"next"_s, foreign}}}},
              u"offset=100"_s)});
    test::LogCapture log;
    EXPECT_EQ(fetch(wedding).trackCount, 99);
    EXPECT_TRUE(log.lines().contains(u"⚠️ Invalid next URL: "_s + foreign));
    EXPECT_TRUE(standIn.requestsElsewhere().isEmpty());
}

// The id stays one path segment; without credentials nothing is asked at all.
TEST_F(SpotifyImporterLive, IdIsOneSegmentAndCredentialsAreNeeded) {
    EXPECT_TRUE(failureOf(importer.fetchPlaylist(u"a/../b?limit=1#x"_s)));
    const QList<test::RecordedRequest> api = apiRequests();
    ASSERT_EQ(api.size(), 1);
    EXPECT_EQ(api[0].requestLine(), u"GET /v1/playlists/a%2F..%2Fb%3Flimit%3D1%23x?limit=100 HTTP/1.1"_s);
    EXPECT_EQ(failureOf(importer.fetchPlaylist(u".."_s))->localizedDescription(),
              u"Invalid Spotify URL. Please paste a valid playlist link."_s);

    spotifyStore.rejectToken(*spotifyStore.accessToken());
    credentials.reset();
    const qsizetype before = standIn.requests().size();
    EXPECT_EQ(failureOf(importer.fetchPlaylist(wedding))->localizedDescription(),
              u"Failed to authenticate with Spotify"_s);
    EXPECT_EQ(standIn.requests().size(), before);
}
