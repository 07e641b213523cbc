#include "platform/errors/DecodingError.h"
#include "sources/SpotifyClientCredentialsError.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/LogCapture.h"

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

using SpotifyClientCredentialsLive = test::LiveSources;

// Every request these tests make goes to the accounts endpoint, so the count of all recorded
// requests is the count of grants.
qsizetype grantRequests(const test::MusicStandIn& standIn) {
    return standIn.requests().size();
}

// Empty secrets are skipped because an empty string is contained in every line and would report a
// leak that is not there.
bool mentionsSecrets(const QStringList& lines, const QStringList& secrets) {
    for (const QString& line : lines)
        for (const QString& secret : secrets)
            if (!secret.isEmpty() && line.contains(secret))
                return true;
    return false;
}

} // namespace

// The grant as the accounts service expects it; neither credential nor token is logged.
TEST_F(SpotifyClientCredentialsLive, SendsTheClientCredentialsGrant) {
    test::LogCapture log;
    const QString token = test::run(spotifyGrant.getToken());
    const QStringList lines = log.lines();
    EXPECT_EQ(lines, QStringList{u"✅ Spotify Client Credentials token obtained, expires in 3600s"_s});

    const QList<test::RecordedRequest> requests = standIn.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].requestLine(), u"POST /api/token HTTP/1.1"_s);
    EXPECT_EQ(requests[0].header(u"Content-Type"_s), u"application/x-www-form-urlencoded"_s);
    // Built as the Basic scheme encodes it: the id and the secret joined by a colon, encoded as
    // UTF-8, then as Base64.
    const QString basic =
        u"Basic "_s +
        QString::fromLatin1(
            QString(credentials->clientId + u':' + credentials->clientSecret).toUtf8().toBase64());
    EXPECT_TRUE(requests[0].header(u"Authorization"_s) == basic) << "the Basic credentials differ";
    EXPECT_EQ(requests[0].body, u"grant_type=client_credentials"_s);
    EXPECT_FALSE(mentionsSecrets(lines, {token, credentials->clientSecret, basic}));
}

// The token serves until 30 seconds before its lifetime ends; then a new request.
TEST_F(SpotifyClientCredentialsLive, ReusesTheTokenUntilShortlyBeforeItExpires) {
    const QDateTime received = clock.now;
    const QString first = test::run(spotifyGrant.getToken());
    // With a 3600-second lifetime the token is reused up to 3569 seconds and renewed at 3570,
    // which is 3600 minus the 30-second margin.
    clock.now = received.addSecs(3569);
    EXPECT_TRUE(test::run(spotifyGrant.getToken()) == first);
    EXPECT_EQ(grantRequests(standIn), 1);
    clock.now = received.addSecs(3570);
    EXPECT_FALSE(test::run(spotifyGrant.getToken()) == first);
    EXPECT_EQ(grantRequests(standIn), 2);
}

// A lifetime of 30 seconds or less: the token serves the call that fetched it only.
TEST_F(SpotifyClientCredentialsLive, ShortLivedTokenServesOnce) {
    standIn.script({rule(u"/api/token"_s, {{u"json"_s, QJsonObject{{u"access_token"_s, u"short"_s},
                                                                   {u"token_type"_s, u"Bearer"_s},
                                                                   {u"expires_in"_s, 30}}}})});
    EXPECT_TRUE(test::run(spotifyGrant.getToken()) == u"short"_s);
    // With expires_in at 30, the margin leaves no reuse, so the second call asks again even at the
    // same clock time.
    test::run(spotifyGrant.getToken());
    EXPECT_EQ(grantRequests(standIn), 2);
}

// Without credentials nothing is sent; rejected ones and bad answers fail as they should.
TEST_F(SpotifyClientCredentialsLive, FailuresOfTheGrant) {
    const QString earlier = test::run(spotifyGrant.getToken());
    clock.now = clock.now.addSecs(4000); // the earlier token has expired

    // With the member reset, the callback yields no credentials. The grant fails without sending
    // anything, so the count stays at the one earlier request.
    credentials.reset();
    {
        test::LogCapture log;
        const auto error = failureOf(spotifyGrant.getToken());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), u"Failed to authenticate with Spotify"_s);
        EXPECT_EQ(grantRequests(standIn), 1);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(u"❌ Spotify client credentials are not set"_s));
    }

    credentials =
        SpotifyAppCredentials{test::MusicStandIn::clientId(), u"0000000000000000000000000000dead"_s};
    {
        test::LogCapture log;
        const auto error = failureOf(spotifyGrant.getToken());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), SpotifyClientCredentialsError::domain());
        EXPECT_EQ(error->localizedDescription(), u"Failed to authenticate with Spotify"_s);
        EXPECT_EQ(log.lines(), QStringList({u"❌ Spotify auth failed with status 400"_s,
                                            u"Response: {\"error\":\"invalid_client\",\"error_description\":"
                                            u"\"Invalid client\"}"_s}));
        EXPECT_FALSE(mentionsSecrets(log.lines(), {credentials->clientSecret}));
    }

    credentials = SpotifyAppCredentials{test::MusicStandIn::clientId(), test::MusicStandIn::clientSecret()};
    // An answer without token_type fails to decode, and the error names the missing key. The store
    // keeps the token from the first call.
    standIn.script({rule(u"/api/token"_s,
                         {{u"json"_s, QJsonObject{{u"access_token"_s, u"t"_s}, {u"expires_in"_s, 3600}}}})});
    const auto undecodable = failureOf(spotifyGrant.getToken());
    ASSERT_TRUE(undecodable);
    EXPECT_EQ(undecodable->domain(), errordomain::decoding);
    EXPECT_TRUE(undecodable->localizedDescription().contains(u"token_type"_s));
    EXPECT_TRUE(spotifyStore.accessToken() == earlier) << "a failed request keeps the stored token";
}

// A lifetime is bounded to a day before it is kept, so the largest one neither overflows nor
// serves for ever; a lifetime of zero or less means the token has already expired.
TEST_F(SpotifyClientCredentialsLive, BoundsTheTokenLifetime) {
    const struct {
        const char* expiresIn;
        // This is how far the clock moves after the fetch. With the lifetime held to 86400
        // seconds, 86369 is the last reuse and 86370 renews, the same 30-second margin.
        qint64 secondsLater;
        bool reused;
    } cases[] = {
        {"3600", 3569, true},
        {"9223372036854775807", 86369, true},
        {"9223372036854775807", 86370, false},
        {"0", 0, false},
        {"-1", 0, false},
        {"-9223372036854775808", 0, false},
    };
    // Each case fetches, moves the clock, then calls again: one new request means the token was
    // reused, two mean it was renewed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        // The body is built as literal text so that each expiresIn string is sent exactly as
        // written, including the extreme 64-bit values.
        const QString body = u"{\"access_token\":\"t\",\"token_type\":\"Bearer\",\"expires_in\":"_s +
                             QString::fromLatin1(c.expiresIn) + u'}';
        standIn.script(
            {rule(u"/api/token"_s, {{u"headers"_s, QJsonObject{{u"Content-Type"_s, u"application/json"_s}}},
                                    {u"body"_s, body}})});
        // Dropping the stored token makes the first getToken of each case fetch afresh, whatever
        // the clock reached in earlier cases.
        spotifyStore.rejectToken(u"t"_s);
        const qsizetype before = grantRequests(standIn);
        EXPECT_TRUE(test::run(spotifyGrant.getToken()) == u"t"_s);
        clock.now = clock.now.addSecs(c.secondsLater);
        test::run(spotifyGrant.getToken());
        EXPECT_EQ(grantRequests(standIn) - before, c.reused ? 1 : 2);
    }
}
