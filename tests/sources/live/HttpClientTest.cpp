#include "platform/errors/NetworkError.h"
#include "tests/sources/live/LiveSources.h"

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

class HttpClientLive : public test::LiveSources {
protected:
    http::HttpResponse get(const QUrl& url, bool withAuthorization = false,
                           http::HttpClient* client = nullptr) {
        http::HttpRequest request;
        request.url = url;
        if (withAuthorization)
            request.withHeader("Authorization", "Bearer test-credential");
        return test::run((client ? *client : http).send(request));
    }
    QUrl at(const QString& path) const { return QUrl(standIn.base().toString() + path); }
};

} // namespace

// Failures below HTTP are URL-loading errors with their codes and readable texts.
TEST_F(HttpClientLive, TransportFailuresAreUrlErrors) {
    standIn.script({rule(u"/drop"_s, {{u"action"_s, u"drop"_s}}),
                    rule(u"/cut"_s, {{u"action"_s, u"drop-mid-body"_s}, {u"body"_s, u"{\"items\": ["_s}}),
                    rule(u"/stall"_s, {{u"action"_s, u"stall"_s}})});
    // Only the stall waits out its time-out; the other failures come from the stand-in, which a
    // busy machine may keep from answering within so short a time.
    http::HttpClient impatient(network, std::chrono::milliseconds(300));
    const struct {
        const char* what;
        QUrl url;
        int code;
        QString text;
    } cases[] = {
        {"connection closed before an answer", at(u"/drop"_s), urlerror::networkConnectionLost,
         u"The network connection was lost."_s},
        {"connection closed inside the body", at(u"/cut"_s), urlerror::networkConnectionLost,
         u"The network connection was lost."_s},
        {"nothing received for the time-out", at(u"/stall"_s), urlerror::timedOut,
         u"The request timed out."_s},
        {"nobody listening", QUrl(u"http://127.0.0.1:1/x"_s), urlerror::cannotConnectToHost,
         u"Could not connect to the server."_s},
        {"no host", QUrl(u"http:///x"_s), urlerror::badURL, u"The address is not a valid web address."_s},
        {"relative", QUrl(u"/v1/x"_s), urlerror::badURL, u"The address is not a valid web address."_s},
        {"not the web", QUrl(u"ftp://127.0.0.1/x"_s), urlerror::unsupportedURL,
         u"The address is not a web address the program can load."_s},
    };
    for (const auto& c : cases) {
        const http::HttpClient& client = c.code == urlerror::timedOut ? impatient : http;
        const auto error = failureOf(client.send(http::HttpRequest{"GET", c.url, {}, {}}));
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain(), errordomain::network) << c.what;
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_EQ(error->localizedDescription(), c.text) << c.what;
    }
}

// An HTTP error status is an answer with its body, not a failure.
TEST_F(HttpClientLive, ErrorStatusIsAnAnswer) {
    standIn.script({rule(u"/broken"_s, {{u"status"_s, 503}, {u"body"_s, u"try later"_s}})});
    const http::HttpResponse response = get(at(u"/broken"_s));
    EXPECT_EQ(response.statusCode, 503);
    EXPECT_EQ(response.body, "try later");
}

// A request with a credential follows a redirect only within its origin; one without follows any.
TEST_F(HttpClientLive, CredentialsNeverFollowARedirectElsewhere) {
    const QString elsewhere = standIn.elsewhere().toString() + u"/landing"_s;
    standIn.script({
        rule(u"/away"_s, {{u"status"_s, 302}, {u"headers"_s, QJsonObject{{u"Location"_s, elsewhere}}}}),
        rule(u"/near"_s,
             {{u"status"_s, 302}, {u"headers"_s, QJsonObject{{u"Location"_s, at(u"/here"_s).toString()}}}}),
        rule(u"/here"_s, {{u"status"_s, 200}, {u"body"_s, u"arrived"_s}}),
    });

    const http::HttpResponse refused = get(at(u"/away"_s), true);
    EXPECT_EQ(refused.statusCode, 302);
    EXPECT_TRUE(standIn.requestsElsewhere().isEmpty());

    const http::HttpResponse followed = get(at(u"/near"_s), true);
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.body, "arrived");
    // The network stack may send a request twice on a connection that closed under it;
    // what counts is where the credential went.
    bool arrived = false;
    for (const test::RecordedRequest& request : standIn.requests())
        if (request.target == u"/here"_s)
            arrived = request.header(u"Authorization"_s) == u"Bearer test-credential"_s;
    EXPECT_TRUE(arrived) << "the same-origin redirect lost its credential";

    get(at(u"/away"_s), false);
    const QList<test::RecordedRequest> there = standIn.requestsElsewhere();
    ASSERT_FALSE(there.isEmpty());
    EXPECT_EQ(there[0].target, u"/landing"_s);
    EXPECT_FALSE(there[0].hasHeader(u"Authorization"_s));
}
