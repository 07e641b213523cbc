#include "platform/errors/DecodingError.h"
#include "platform/errors/NetworkError.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/LogCapture.h"

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

using MusicKitTokenProviderLive = test::LiveSources;

qsizetype tokenRequests(const test::MusicStandIn& standIn) {
    qsizetype count = 0;
    for (const test::RecordedRequest& request : standIn.requests())
        count += request.target == u"/musicToken"_s ? 1 : 0;
    return count;
}

} // namespace

// A plain GET of the configured address, nothing added; the token is not logged.
TEST_F(MusicKitTokenProviderLive, AsksWithAPlainGet) {
    test::LogCapture log;
    const QString token = test::run(musicTokens.token(false));
    EXPECT_FALSE(token.isEmpty());
    const QList<test::RecordedRequest> requests = standIn.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].requestLine(), u"GET /musicToken HTTP/1.1"_s);
    EXPECT_FALSE(requests[0].hasHeader(u"Authorization"_s));
    EXPECT_FALSE(requests[0].hasHeader(u"Content-Type"_s));
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

// One token serves for 12 hours from receipt; then, or when forced, a new request.
TEST_F(MusicKitTokenProviderLive, ReusesTheTokenForTwelveHours) {
    const QDateTime received = clock.now;
    const QString first = test::run(musicTokens.token(false));
    // Twelve hours less one second after receipt, the cached token must still be served without a
    // request; at exactly twelve hours it is renewed, so the boundary is exclusive.
    clock.now = received.addSecs(12 * 3600 - 1);
    EXPECT_TRUE(test::run(musicTokens.token(false)) == first);
    EXPECT_EQ(tokenRequests(standIn), 1);

    clock.now = received.addSecs(12 * 3600);
    const QString second = test::run(musicTokens.token(false));
    EXPECT_FALSE(second == first);
    EXPECT_EQ(tokenRequests(standIn), 2);
    // The new expiration counts from the second fetch's time, not the first: received plus twelve
    // hours, plus twelve more, is received plus 24 hours.
    EXPECT_EQ(musicTokens.tokenExpiration(), clock.now.addSecs(12 * 3600));

    // Passing true forces a request even though the token fetched just before is still fresh.
    const QString forced = test::run(musicTokens.token(true));
    EXPECT_FALSE(forced == second);
    EXPECT_EQ(tokenRequests(standIn), 3);
}

// A failed request leaves the stored token as it was; status lines show the body, never a token.
TEST_F(MusicKitTokenProviderLive, FailuresKeepTheStoredToken) {
    // A token is fetched first so that each failing case can be checked against a stored token and
    // expiration that must survive it.
    const QString stored = test::run(musicTokens.token(false));
    const QDateTime expiration = *musicTokens.tokenExpiration();
    const struct {
        const char* what;
        QJsonObject answer;
        QString domain;
        int code;
        QStringList log;
    } cases[] = {
        {"204",
         {{u"status"_s, 204}},
         errordomain::network,
         urlerror::badServerResponse,
         {u"🎵 TokenProvider: status=204, body="_s}},
        {"500 with text",
         {{u"status"_s, 500}, {u"body"_s, u"upstream down"_s}},
         errordomain::network,
         urlerror::badServerResponse,
         {u"🎵 TokenProvider: status=500, body=upstream down"_s}},
        {"500 not UTF-8",
         {{u"status"_s, 500}, {u"bodyBase64"_s, u"//5hYg=="_s}},
         errordomain::network,
         urlerror::badServerResponse,
         {u"🎵 TokenProvider: status=500, body=<non-utf8>"_s}},
        {"201 carrying a token",
         {{u"status"_s, 201}, {u"json"_s, QJsonObject{{u"token"_s, u"leaked-201"_s}}}},
         errordomain::network,
         urlerror::badServerResponse,
         {u"🎵 TokenProvider: status=201, body={\"token\":\"<redacted>\"}"_s}},
        {"no token",
         {{u"json"_s, QJsonObject{{u"other"_s, u"x"_s}}}},
         errordomain::decoding,
         decodingerror::valueNotFound,
         {}},
        {"token not text",
         {{u"json"_s, QJsonObject{{u"token"_s, 5}}}},
         errordomain::decoding,
         decodingerror::dataCorrupted,
         {}},
        {"not JSON", {{u"body"_s, u"<html>"_s}}, errordomain::decoding, decodingerror::dataCorrupted, {}},
    };
    for (const auto& c : cases) {
        standIn.script({rule(u"/musicToken"_s, c.answer)});
        test::LogCapture log;
        // Each case forces a fetch so that the scripted failure is met even while the stored token
        // is still valid. The log must match exactly; cases with an empty list must log nothing.
        const auto error = failureOf(musicTokens.token(true));
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain(), c.domain) << c.what;
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_EQ(log.lines(), c.log) << c.what;
        EXPECT_TRUE(musicTokens.cachedToken() == stored) << c.what;
        EXPECT_EQ(musicTokens.tokenExpiration(), expiration) << c.what;
    }
}

// An empty token, or one with other keys beside it, is a token.
TEST_F(MusicKitTokenProviderLive, TakesAnyTextToken) {
    // The empty token is cached like any other token: the second call is served without a request,
    // so the count stays at one.
    standIn.script({rule(u"/musicToken"_s, {{u"json"_s, QJsonObject{{u"token"_s, u""_s}, {u"exp"_s, 1}}}})});
    EXPECT_TRUE(test::run(musicTokens.token(false)).isEmpty());
    EXPECT_TRUE(test::run(musicTokens.token(false)).isEmpty());
    EXPECT_EQ(tokenRequests(standIn), 1);
}
