#include "platform/errors/NetworkError.h"
#include "sources/SpotifyImportError.h"
#include "sources/SpotifyPlaylistImporter.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/sources/support/QuickPacing.h"

#include <QLocale>
#include <QRegularExpression>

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
    // The requests of the later page whose query holds the text, from the request numbered from on.
    QList<test::RecordedRequest> pageRequests(const QString& query, qsizetype from) const {
        QList<test::RecordedRequest> page;
        for (const test::RecordedRequest& request : standIn.requests().mid(from))
            if (request.target.startsWith(laterPages) && request.target.contains(query))
                page.append(request);
        return page;
    }
    QString pageLink(int offset) const {
        return standIn.base().toString() + laterPages + u"?offset="_s + QString::number(offset) +
               u"&limit=100"_s;
    }

    SpotifyPlaylistImporter importer{standIn.config(), spotifyGrant, http, test::quickPacing()};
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

// The first page's status decides: 401 unauthorized (the token is dropped and the page asked
// for once more with a fresh one, refused too), any other invalid.
TEST_F(SpotifyImporterLive, FirstPageStatus) {
    const struct {
        int status;
        SpotifyImportError::Case expected;
        QStringList log;
    } cases[] = {
        {401, SpotifyImportError::Case::unauthorized, {u"🔑 Asking for page 1 again with a fresh token"_s}},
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
    // Both tokens rejected by the 401s were dropped: a new grant for the second request, and
    // one for the next read.
    EXPECT_EQ(grantRequests(), 3);
}

// A token the service revoked before it expired fails the first page once: the page is
// asked for again with a fresh grant's token, and the read goes on with it.
TEST_F(SpotifyImporterLive, FirstPageRefusedOnceIsAskedWithAFreshToken) {
    test::run(spotifyGrant.getToken());
    standIn.script({rule(firstPage, {{u"status"_s, 401}, {u"times"_s, 1}})});
    const qsizetype before = standIn.requests().size();
    test::LogCapture log;
    const SpotifyPlaylistData playlist = fetch(wedding);
    EXPECT_EQ(playlist.trackCount, 246);
    EXPECT_FALSE(playlist.loadedInPart);
    EXPECT_TRUE(log.lines().contains(u"🔑 Asking for page 1 again with a fresh token"_s));
    QList<test::RecordedRequest> asked;
    for (const test::RecordedRequest& request : standIn.requests().mid(before))
        if (request.target.startsWith(firstPage + u'?'))
            asked.append(request);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_NE(asked[0].header(u"Authorization"_s), asked[1].header(u"Authorization"_s));
    const QString fresh = u"Bearer "_s + *spotifyStore.accessToken();
    EXPECT_EQ(asked[1].header(u"Authorization"_s), fresh);
    for (const test::RecordedRequest& request : pageRequests(u"offset="_s, before))
        EXPECT_EQ(request.header(u"Authorization"_s), fresh) << "the later pages with the fresh token";
    EXPECT_EQ(grantRequests(), 2);
}

// A 429 whose Retry-After is a date is waited for as asked; one asking for longer than the
// reader waits, as a date or as a number of seconds beyond any clock, stops the paging with
// what was loaded, without asking again.
TEST_F(SpotifyImporterLive, RetryAfterAsADateOrBeyondAnyWait) {
    const auto inSeconds = [](int seconds) {
        return QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(seconds),
                                     u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    };
    const struct {
        const char* what;
        QString retryAfter;
        int requests; // of the page that answered 429
        QRegularExpression logged;
    } cases[] = {
        {"a date in two seconds", inSeconds(2), 2,
         QRegularExpression(
             u"^⚠️ Page 3 failed, waiting [123]s as the service asks before retry 1/3...$"_s)},
        {"a date in two minutes", inSeconds(120), 1,
         QRegularExpression(u"^⚠️ Page 3 may be asked again only in 1[12][0-9]s: paging stops$"_s)},
        {"2^31 seconds", u"2147483648"_s, 1,
         QRegularExpression(u"^⚠️ Page 3 may be asked again only in 2147483648s: paging stops$"_s)},
        {"beyond 64 bits", u"99999999999999999999999"_s, 1,
         QRegularExpression(
             u"^⚠️ Page 3 may be asked again only in 9223372036854775807s: paging stops$"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standIn.script({rule(laterPages,
                             {{u"status"_s, 429},
                              {u"times"_s, 1},
                              {u"headers"_s, QJsonObject{{u"Retry-After"_s, c.retryAfter}}}},
                             u"offset=200"_s)});
        const qsizetype before = standIn.requests().size();
        test::LogCapture log;
        const SpotifyPlaylistData playlist = fetch(wedding);
        EXPECT_EQ(playlist.loadedInPart, c.requests == 1);
        EXPECT_EQ(playlist.trackCount, c.requests == 1 ? 197 : 246);
        EXPECT_EQ(pageRequests(u"offset=200"_s, before).size(), c.requests);
        EXPECT_EQ(log.lines().filter(c.logged).size(), 1) << log.lines().join(u'\n').toStdString();
    }
}

// A later page that fails in any passing way is asked for again, paced (a 429 after its
// Retry-After, a 401 with a fresh grant's token), and the read goes on to the end.
TEST_F(SpotifyImporterLive, LaterPageIsAskedAgain) {
    const struct {
        const char* what;
        QJsonObject answer;
        QString retryLine;
    } cases[] = {
        {"429 with Retry-After",
         {{u"status"_s, 429}, {u"headers"_s, QJsonObject{{u"Retry-After"_s, u"3"_s}}}},
         u"⚠️ Page 3 failed, waiting 3s as the service asks before retry 1/3..."_s},
        {"500", {{u"status"_s, 500}}, u"⚠️ Page 3 failed, waiting 0.1s before retry 1/3..."_s},
        {"401 expired",
         {{u"status"_s, 401}, {u"json"_s, QJsonObject{{u"error"_s, u"The access token expired"_s}}}},
         u"🔑 Asking for page 3 again with a fresh token"_s},
        {"cut JSON",
         {{u"body"_s, u"{\"items\": [{\"track\": {\"id\": \"cut"_s}},
         u"⚠️ Page 3 failed, waiting 0.1s before retry 1/3..."_s},
        // The network stack itself may send the request again unseen: only the outcome counts.
        {"dropped", {{u"action"_s, u"drop"_s}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject once = c.answer;
        once.insert(u"times"_s, 1);
        standIn.script({rule(laterPages, once, u"offset=200"_s)});
        const qsizetype before = standIn.requests().size();
        test::LogCapture log;
        const SpotifyPlaylistData playlist = fetch(wedding);
        EXPECT_EQ(playlist.trackCount, 246);
        EXPECT_FALSE(playlist.loadedInPart);
        if (c.retryLine.isEmpty())
            continue;
        EXPECT_TRUE(log.lines().contains(c.retryLine)) << log.lines().join(u'\n').toStdString();
        const QList<test::RecordedRequest> asked = pageRequests(u"offset=200"_s, before);
        ASSERT_EQ(asked.size(), 2);
        // Only the expired token is replaced: by the next grant's.
        EXPECT_EQ(asked[0].header(u"Authorization"_s) != asked[1].header(u"Authorization"_s),
                  c.answer[u"status"_s] == 401);
    }
    EXPECT_EQ(grantRequests(), 2);
}

// A later page that keeps failing ends the paging with the tracks loaded before it, marked
// as read in part with the playlist's total; a failure the service will not lift soon is
// not asked again.
TEST_F(SpotifyImporterLive, LaterPageThatKeepsFailingKeepsWhatWasLoaded) {
    const struct {
        const char* what;
        QJsonObject answer;
        int requests;
        QString logged;
    } cases[] = {
        {"429", {{u"status"_s, 429}, {u"body"_s, u"slow down"_s}}, 3, u"Error response: slow down"_s},
        {"429 asking for two minutes",
         {{u"status"_s, 429}, {u"headers"_s, QJsonObject{{u"Retry-After"_s, u"120"_s}}}},
         1,
         u"⚠️ Page 3 may be asked again only in 120s: paging stops"_s},
        {"500", {{u"status"_s, 500}}, 3, u"⚠️ Failed to fetch page 3 - HTTP 500"_s},
        {"404", {{u"status"_s, 404}}, 1, u"⚠️ Failed to fetch page 3 - HTTP 404"_s},
        {"401 with the fresh token too",
         {{u"status"_s, 401}, {u"bodyBase64"_s, u"//4="_s}},
         2,
         u"⚠️ Failed to fetch page 3 - HTTP 401"_s},
        {"a track without a name",
         {{u"json"_s,
           QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"track"_s, QJsonObject{{u"id"_s, u"x"_s}}}}}}}}},
         3,
         u"❌ Failed to decode page 3: The data couldn't be read because it is missing: \"items[0].track.name\"."_s},
        // The network stack itself may send the request again unseen: the reader's own
        // attempts are counted from its lines.
        {"dropped",
         {{u"action"_s, u"drop"_s}},
         0,
         u"⚠️ Failed to fetch page 3: The network connection was lost."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standIn.script({rule(laterPages, c.answer, u"offset=200"_s)});
        const qsizetype before = standIn.requests().size();
        test::LogCapture log;
        const SpotifyPlaylistData playlist = fetch(wedding);
        EXPECT_EQ(playlist.trackCount, 197);
        EXPECT_EQ(playlist.tracks.size(), 197);
        EXPECT_TRUE(playlist.loadedInPart);
        EXPECT_EQ(playlist.listedTotal, 250);
        if (c.requests > 0)
            EXPECT_EQ(pageRequests(u"offset=200"_s, before).size(), c.requests);
        else
            EXPECT_EQ(log.lines().count(c.logged), 3);
        EXPECT_TRUE(log.lines().contains(c.logged)) << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(log.lines().last(), u"✅ Total tracks loaded: 197"_s);
    }
}

// With no track loaded before it, a failing page fails the read with the reader's own
// error or the transport's, never a decoder's wording.
TEST_F(SpotifyImporterLive, FailingPageBeforeAnyTrackFailsTheRead) {
    const QJsonObject emptyFirstPage{
        {u"name"_s, u"Late Starter"_s},
        {u"tracks"_s,
         QJsonObject{{u"total"_s, 40},
                     {u"items"_s, QJsonArray()},
                     {u"next"_s, QString(standIn.base().toString() + laterPages + u"?offset=0"_s)}}}};
    for (const auto& c : test::failuresBeforeAnyTrack(u"Spotify"_s)) {
        SCOPED_TRACE(c.what);
        standIn.script({rule(firstPage, {{u"json"_s, emptyFirstPage}}), rule(laterPages, c.answer)});
        const auto error = failureOf(importer.fetchPlaylist(wedding));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.shown);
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
