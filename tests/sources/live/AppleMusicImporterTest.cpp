#include "platform/errors/DecodingError.h"
#include "platform/errors/NetworkError.h"
#include "sources/AppleMusicImportError.h"
#include "sources/AppleMusicPlaylistImporter.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/sources/support/QuickPacing.h"

#include <QTimer>

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

const QString wedding = u"https://music.apple.com/us/playlist/wedding-reception/pl.velmor-wedding-250"_s;
const QString firstPage = u"/v1/catalog/us/playlists/pl.velmor-wedding-250"_s;
const QString laterPages = u"/v1/catalog/us/playlists/pl.velmor-wedding-250/tracks"_s;

class AppleMusicImporterLive : public test::LiveSources {
protected:
    AppleMusicPlaylistData import(const QString& link) { return test::run(importer.importPlaylist(link)); }
    QList<test::RecordedRequest> catalogRequests() const {
        QList<test::RecordedRequest> catalog;
        for (const test::RecordedRequest& request : standIn.requests())
            if (request.target.startsWith(u"/v1/catalog/"_s))
                catalog.append(request);
        return catalog;
    }
    qsizetype tokenRequests() const { return standIn.requests().size() - catalogRequests().size(); }

    AppleMusicPlaylistImporter importer{standIn.config(), musicTokens, http, test::quickPacing()};
};

} // namespace

// 250 tracks over three pages, in order, each page asked with the developer token.
TEST_F(AppleMusicImporterLive, ReadsEveryPageInOrder) {
    test::LogCapture log;
    const AppleMusicPlaylistData playlist = import(wedding);
    EXPECT_EQ(
        log.lines(),
        QStringList({u"📥 Loaded 100 tracks from playlist (page 1)"_s, u"📥 Fetching page 2 of tracks..."_s,
                     u"📥 Loaded 100 tracks from page 2 (total: 200)"_s, u"📥 Fetching page 3 of tracks..."_s,
                     u"📥 Loaded 50 tracks from page 3 (total: 250)"_s, u"✅ Total tracks loaded: 250"_s}));

    EXPECT_EQ(playlist.playlistName, u"Wedding Reception — Velmor"_s);
    EXPECT_EQ(playlist.description, u"Dinner, first dance and the party after."_s);
    EXPECT_EQ(playlist.trackCount, 250);
    ASSERT_EQ(playlist.tracks.size(), 250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(playlist.tracks[i].id, u"1"_s + QString::number(i + 1).rightJustified(4, u'0')) << i;
    EXPECT_EQ(playlist.tracks[3].title, u"夜に駆ける"_s);
    EXPECT_EQ(playlist.tracks[5].artist, u"Band 6 & Featured Singer"_s);
    EXPECT_FALSE(playlist.tracks[7].album);
    EXPECT_FALSE(playlist.tracks[2].artworkURL);
    EXPECT_EQ(playlist.tracks[0].artworkURL,
              u"https://is1-ssl.mzstatic.example/image/wed0001/200x200bb.jpg"_s);

    const QList<test::RecordedRequest> catalog = catalogRequests();
    ASSERT_EQ(catalog.size(), 3);
    EXPECT_EQ(catalog[0].requestLine(),
              u"GET "_s + firstPage + u"?include=tracks&limit[tracks]=100 HTTP/1.1"_s);
    EXPECT_EQ(catalog[1].requestLine(),
              u"GET "_s + laterPages + u"?offset=100 HTTP/1.1"_s); // a relative link
    EXPECT_EQ(catalog[2].requestLine(),
              u"GET "_s + laterPages + u"?offset=200 HTTP/1.1"_s); // an absolute one
    for (const test::RecordedRequest& request : catalog) {
        EXPECT_TRUE(request.header(u"Authorization"_s) == u"Bearer "_s + *musicTokens.cachedToken())
            << request.target.toStdString() << ": not the developer token";
        EXPECT_EQ(request.header(u"Accept"_s), u"application/json"_s);
    }
    EXPECT_EQ(tokenRequests(), 1);
}

// The first answer's status decides: 401 unauthorized (the token is dropped and the page
// asked for once more with a fresh one, refused too), else invalid at once.
TEST_F(AppleMusicImporterLive, FirstAnswerStatus) {
    const struct {
        int status;
        AppleMusicImportError::Case expected;
        qsizetype requests;
        QStringList log;
    } cases[] = {{401,
                  AppleMusicImportError::Case::unauthorized,
                  2,
                  {u"🔑 Asking for page 1 again with a fresh token"_s}},
                 {403, AppleMusicImportError::Case::invalidResponse, 1, {}},
                 {404, AppleMusicImportError::Case::invalidResponse, 1, {}},
                 {500, AppleMusicImportError::Case::invalidResponse, 1, {}}};
    for (const auto& c : cases) {
        standIn.script(
            {rule(firstPage, {{u"status"_s, c.status}, {u"json"_s, QJsonObject{{u"errors"_s, 1}}}})});
        const qsizetype before = catalogRequests().size();
        test::LogCapture log;
        const auto error = failureOf(importer.importPlaylist(wedding));
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->domain(), AppleMusicImportError::domain());
        EXPECT_EQ(error->code(), int(c.expected)) << c.status;
        EXPECT_EQ(catalogRequests().size(), before + c.requests) << c.status;
        EXPECT_EQ(log.lines(), c.log) << c.status;
        EXPECT_EQ(musicTokens.cachedToken().has_value(), c.status != 401) << c.status;
    }
    // The rejected tokens are gone: a fresh one for the second request, and a new one for
    // the next import.
    EXPECT_EQ(tokenRequests(), 3);
    EXPECT_EQ(failureOf(importer.importPlaylist(u"https://music.apple.com/us/album/x/1"_s))->code(),
              int(AppleMusicImportError::Case::missingPlaylistID));
    EXPECT_EQ(tokenRequests(), 3) << "no link, no request";
}

// A developer token revoked before it expired fails the first answer once: the playlist is
// asked for again with a fresh token and read on with it. Cancelled while that token is on
// its way, the import ends as cancelled, without asking again.
TEST_F(AppleMusicImporterLive, FirstAnswerRefusedOnceIsAskedWithAFreshToken) {
    test::run(musicTokens.token(false));
    standIn.script({rule(firstPage, {{u"status"_s, 401}, {u"times"_s, 1}})});
    qsizetype before = catalogRequests().size();
    const AppleMusicPlaylistData playlist = import(wedding);
    EXPECT_EQ(playlist.trackCount, 250);
    QList<test::RecordedRequest> asked = catalogRequests().mid(before);
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].target, asked[1].target);
    EXPECT_NE(asked[0].header(u"Authorization"_s), asked[1].header(u"Authorization"_s));
    for (qsizetype i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].header(u"Authorization"_s), u"Bearer "_s + *musicTokens.cachedToken()) << i;

    standIn.script(
        {rule(firstPage, {{u"status"_s, 401}, {u"times"_s, 1}}),
         rule(u"/musicToken"_s, {{u"delayMs"_s, 1500}, {u"json"_s, QJsonObject{{u"token"_s, u"late"_s}}}})});
    before = catalogRequests().size();
    CancellationToken cancel;
    QTimer::singleShot(200, [cancel] { cancel.cancel(); });
    const auto error = failureOf(importer.importPlaylist(wedding, cancel));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), errordomain::network);
    EXPECT_EQ(error->code(), urlerror::cancelled);
    EXPECT_EQ(catalogRequests().size() - before, 1) << "not asked again once cancelled";
}

// A further page that fails is asked for again, paced (a 429 after its Retry-After, a 401
// with a fresh developer token); once it answers the import goes on to the end. One that
// keeps failing ends the paging with the tracks before it, marked as read in part with the
// catalog's count; a dropped connection or a cut page included.
TEST_F(AppleMusicImporterLive, FailingFurtherPage) {
    const struct {
        const char* what;
        QJsonObject answer;
        int requestsWhenItKeepsFailing;
    } cases[] = {
        {"429 with Retry-After",
         {{u"status"_s, 429}, {u"headers"_s, QJsonObject{{u"Retry-After"_s, u"3"_s}}}},
         3},
        {"500", {{u"status"_s, 500}}, 3},
        {"401", {{u"status"_s, 401}}, 2},
        {"cut JSON", {{u"body"_s, u"{\"data\": [{\"id\": \"1000"_s}}, 3},
        // The network stack itself may send the request again unseen: the reader's own
        // attempts are counted from its lines.
        {"dropped", {{u"action"_s, u"drop"_s}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject once = c.answer;
        once.insert(u"times"_s, 1);
        standIn.script({rule(laterPages, once, u"offset=200"_s)});
        qsizetype before = catalogRequests().size();
        const AppleMusicPlaylistData whole = import(wedding);
        EXPECT_EQ(whole.trackCount, 250);
        EXPECT_FALSE(whole.loadedInPart);
        const QList<test::RecordedRequest> asked = catalogRequests().mid(before);
        if (c.requestsWhenItKeepsFailing > 0) {
            ASSERT_EQ(asked.size(), 4);
            EXPECT_EQ(asked[2].target, asked[3].target);
            EXPECT_EQ(asked[2].header(u"Authorization"_s) != asked[3].header(u"Authorization"_s),
                      c.answer[u"status"_s] == 401)
                << "only a rejected token is replaced";
        }

        standIn.script({rule(laterPages, c.answer, u"offset=200"_s)});
        before = catalogRequests().size();
        test::LogCapture log;
        const AppleMusicPlaylistData part = import(wedding);
        EXPECT_EQ(part.trackCount, 200);
        EXPECT_TRUE(part.loadedInPart);
        EXPECT_EQ(part.listedTotal, 250);
        if (c.requestsWhenItKeepsFailing > 0)
            EXPECT_EQ(catalogRequests().size() - before, 2 + c.requestsWhenItKeepsFailing);
        else
            EXPECT_EQ(log.lines().count(u"⚠️ Failed to fetch page 3: The network connection was lost."_s),
                      3);
        EXPECT_EQ(log.lines().last(), u"✅ Total tracks loaded: 200"_s);
    }
}

// With no track loaded before it, a failing page fails the import with the reader's own
// error or the transport's, never a decoder's wording.
TEST_F(AppleMusicImporterLive, FailingPageBeforeAnyTrackFailsTheImport) {
    const QJsonObject noTracksYet{
        {u"data"_s,
         QJsonArray{QJsonObject{
             {u"id"_s, u"pl.velmor-wedding-250"_s},
             {u"attributes"_s, QJsonObject{{u"name"_s, u"Late Starter"_s}}},
             {u"relationships"_s,
              QJsonObject{{u"tracks"_s, QJsonObject{{u"data"_s, QJsonArray()},
                                                    {u"next"_s, QString(standIn.base().path() + laterPages +
                                                                        u"?offset=0"_s)}}}}}}}}};
    for (const auto& c : test::failuresBeforeAnyTrack(u"Apple Music"_s)) {
        SCOPED_TRACE(c.what);
        standIn.script({rule(firstPage, {{u"json"_s, noTracksYet}}), rule(laterPages, c.answer)});
        const auto error = failureOf(importer.importPlaylist(wedding));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.shown);
    }
}

// A page link off the catalog's address is not followed (the token goes nowhere else), nor
// is one already fetched.
TEST_F(AppleMusicImporterLive, FollowsLinksOnlyOnTheCatalog) {
    const QString foreign = standIn.elsewhere().toString() + laterPages + u"?offset=200"_s;
    const QString again = standIn.base().path() + laterPages + u"?offset=100"_s;
    const QJsonArray oneTrack{QJsonObject{
        {u"id"_s, u"9"_s}, {u"attributes"_s, QJsonObject{{u"name"_s, u"S"_s}, {u"artistName"_s, u"A"_s}}}}};
    const struct {
        QString next;
        QString logged;
    } cases[] = {{foreign, u"⚠️ Invalid next URL: "_s + foreign},
                 {again, u"⚠️ Next URL already fetched, paging stops: "_s + again}};
    for (const auto& c : cases) {
        standIn.script(
            {rule(laterPages, {{u"json"_s, QJsonObject{{u"data"_s, oneTrack}, {u"next"_s, c.next}}}},
                  u"offset=100"_s)});
        test::LogCapture log;
        EXPECT_EQ(import(wedding).trackCount, 101);
        EXPECT_TRUE(log.lines().contains(c.logged)) << log.lines().join(u'\n').toStdString();
    }
    EXPECT_TRUE(standIn.requestsElsewhere().isEmpty());
}

// What the link holds stays inside one path segment; a playlist without tracks is an empty success.
TEST_F(AppleMusicImporterLive, LinkPartsAreOneSegmentEach) {
    EXPECT_TRUE(
        failureOf(importer.importPlaylist(u"https://music.apple.com/%3F%23/playlist/x/pl.a%2F..%2Fb"_s)));
    const QList<test::RecordedRequest> catalog = catalogRequests();
    ASSERT_EQ(catalog.size(), 1);
    EXPECT_EQ(catalog[0].requestLine(),
              u"GET /v1/catalog/%3F%23/playlists/pl.a%2F..%2Fb?include=tracks&limit[tracks]=100 HTTP/1.1"_s);

    test::LogCapture log;
    const AppleMusicPlaylistData empty =
        import(u"https://music.apple.com/fr/playlist/empty/pl.velmor-no-tracks"_s);
    EXPECT_EQ(empty.trackCount, 0);
    EXPECT_TRUE(empty.tracks.isEmpty());
    EXPECT_FALSE(empty.description);
    EXPECT_EQ(log.lines(), QStringList{u"✅ Total tracks loaded: 0"_s});
}

// A slow answer within the time-out is waited for; a page that stops answering is not asked
// again after the time-out, and what was loaded before it is kept.
TEST_F(AppleMusicImporterLive, TimeOutKeepsWhatWasLoaded) {
    http::HttpClient impatient(network, std::chrono::milliseconds(1500));
    const AppleMusicPlaylistImporter patient(standIn.config(), musicTokens, impatient, test::quickPacing());
    standIn.script(
        {rule(laterPages, {{u"delayMs"_s, 300}, {u"json"_s, QJsonObject{{u"data"_s, QJsonArray()}}}},
              u"offset=100"_s)});
    EXPECT_EQ(test::run(patient.importPlaylist(wedding)).trackCount, 100);

    standIn.script({rule(laterPages, {{u"action"_s, u"stall"_s}}, u"offset=200"_s)});
    const qsizetype before = catalogRequests().size();
    test::LogCapture log;
    const AppleMusicPlaylistData part = test::run(patient.importPlaylist(wedding));
    EXPECT_EQ(part.trackCount, 200);
    EXPECT_TRUE(part.loadedInPart);
    EXPECT_EQ(catalogRequests().size() - before, 3);
    EXPECT_TRUE(log.lines().contains(u"⚠️ Failed to fetch page 3: The request timed out."_s))
        << log.lines().join(u'\n').toStdString();
}
