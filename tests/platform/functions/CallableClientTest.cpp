/*
 * Drives functions::Client against a loopback HTTP server and checks both sides of each call. On
 * the way out it checks the request's path, headers and JSON body. On the way back it checks how
 * success bodies, error bodies, refused connections and silence turn into a result or a
 * DomainError. Every case but the address test builds its client on settings that point at the
 * loopback server, and scripts the answer before the call is made.
 */
#include "platform/errors/NetworkError.h"
#include "platform/functions/Client.h"
#include "platform/functions/Status.h"
#include "tests/platform/functions/LoopbackHttpServer.h"
#include "tests/support/CallableFixtures.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using velmor::test::callError;
using velmor::test::FixedAttestation;
using velmor::test::FixedSession;
using velmor::test::LoopbackHttpServer;

namespace {

// The two null members and the title padded with spaces let the wire test show that the body keeps
// nulls and untrimmed text as given.
const QJsonObject payload{{u"eventId"_s, u"WIRE42"_s},         {u"title"_s, u"  Song  "_s},
                          {u"artist"_s, u"Artist"_s},          {u"notes"_s, QJsonValue::Null},
                          {u"artworkURL"_s, QJsonValue::Null}, {u"isPlaylistImport"_s, true}};

// The third setting is the emulator host, so calls go over plain http to host/project/region, the
// form the path check expects.
functions::Settings settingsFor(const LoopbackHttpServer& server) {
    return functions::Settings{u"demo-wire"_s, u"us-central1"_s, QString::fromLatin1(server.host())};
}

} // namespace

// The call posts {"data": payload} with nulls kept, to the emulator path, with the bearer,
// attestation and device headers, and returns the answer's result.
TEST(CallableClient, SendsPayloadAndTokens) {
    LoopbackHttpServer server;
    // The server replies to each request with whatever answer() last set, so the reply is set
    // before the call.
    server.answer(200, R"({"result":{"requestId":"abc"}})");
    QNetworkAccessManager network;
    const functions::Client client(
        network, settingsFor(server), std::make_shared<FixedSession>(u"id-token-1"_s),
        std::make_shared<FixedAttestation>(u"attest-1"_s), [] { return u"device-1"_s; });

    const QJsonValue result = test::runCall(client.call(u"submitRequest"_s, payload));

    EXPECT_EQ(result, QJsonValue(QJsonObject{{u"requestId"_s, u"abc"_s}}));
    // The count is checked first so that front() below is never read on an empty list.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/demo-wire/us-central1/submitRequest");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer id-token-1");
    EXPECT_EQ(request.headers.value("x-firebase-appcheck"), "attest-1");
    EXPECT_EQ(request.headers.value("x-velmor-device-id"), "device-1");
    EXPECT_TRUE(request.headers.value("content-type").startsWith("application/json"));
    // Nulls are looked for in the raw text; the parsed comparison below also shows the title keeps
    // its spaces.
    EXPECT_TRUE(request.body.contains(R"("notes":null)")) << request.body.toStdString();
    EXPECT_TRUE(request.body.contains(R"("artworkURL":null)")) << request.body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{u"data"_s, payload}}));
}

// Without a user, an attestation token or a device id the call goes without those headers.
TEST(CallableClient, LeavesOutHeadersItHasNoValueFor) {
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    const functions::Client client(network, settingsFor(server), std::make_shared<FixedSession>(std::nullopt),
                                   std::make_shared<FixedAttestation>(std::nullopt),
                                   [] { return QString(); });

    // Nothing was scripted, so the server sends its default {"result":null}, which comes back as a
    // JSON null.
    EXPECT_EQ(test::runCall(client.call(u"submitRequest"_s, payload)), QJsonValue(QJsonValue::Null));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& headers = server.requests().front().headers;
    EXPECT_FALSE(headers.contains("authorization"));
    EXPECT_FALSE(headers.contains("x-firebase-appcheck"));
    EXPECT_FALSE(headers.contains("x-velmor-device-id"));
}

// The hosted address is region-project.cloudfunctions.net; the emulator's is host/project/region.
TEST(CallableClient, FunctionAddresses) {
    QNetworkAccessManager network;
    // Only the project is given, yet the URL names us-central1, so that region is what the client
    // uses when none is set.
    const functions::Client hosted(network, {u"velmor-prod"_s});
    EXPECT_EQ(hosted.url(u"submitRequest"_s),
              QUrl(u"https://us-central1-velmor-prod.cloudfunctions.net/submitRequest"_s));
    const functions::Client emulated(network, {u"demo-velmor"_s, u"us-central1"_s, u"127.0.0.1:15001"_s});
    EXPECT_EQ(emulated.url(u"submitRequest"_s),
              QUrl(u"http://127.0.0.1:15001/demo-velmor/us-central1/submitRequest"_s));
}

// A result of any JSON kind is returned as sent; the older "data" answer is read too.
TEST(CallableClient, ReturnsResultOfAnyKind) {
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    const functions::Client client(network, settingsFor(server));
    // The last answer has "data" instead of "result". A body with neither key fails, as the error
    // table shows.
    const std::vector<std::pair<QByteArray, QJsonValue>> answers{
        {R"({"result":[1,"a"]})", QJsonArray{1, u"a"_s}},
        {R"({"result":"text"})", u"text"_s},
        {R"({"data":5})", 5},
    };
    for (const auto& [body, expected] : answers) {
        SCOPED_TRACE(body.toStdString());
        // One server is scripted again for each answer, so each call sees only its own body.
        server.answer(200, body);
        EXPECT_EQ(test::runCall(client.call(u"f"_s, QJsonObject{})), expected);
    }
}

// Each error answer becomes a functions-domain error with the status code, the message and
// the user info fromCallableError reads ("code" text, "details" only when it is text).
TEST(CallableClient, ErrorAnswersTable) {
    struct Case {
        int http;
        QByteArray body;
        int code;
        QString message;
        std::optional<QString> details;
    };
    // The table shows these rules. A body with a parsable error object gives that message, even
    // under HTTP 200. The body "whatever" with status "TEAPOT" ends as internal with the message
    // INTERNAL. An HTML, empty or "{}" body takes its code from the HTTP status, and the code's
    // name becomes the message. A 200 whose body lacks both result and data, or is not JSON, is
    // internal. Details are kept only when they are text; an object under details is dropped.
    const std::vector<Case> cases{
        {429,
         R"({"error":{"message":"Please wait a minute.","status":"RESOURCE_EXHAUSTED"}})",
         functions::status::resourceExhausted,
         u"Please wait a minute."_s,
         {}},
        {400, R"({"error":{"message":"Bad title","status":"INVALID_ARGUMENT","details":"title"}})",
         functions::status::invalidArgument, u"Bad title"_s, u"title"_s},
        {400,
         R"({"error":{"message":"Bad title","status":"INVALID_ARGUMENT","details":{"field":"title"}}})",
         functions::status::invalidArgument,
         u"Bad title"_s,
         {}},
        {401,
         R"({"error":{"message":"Sign in first.","status":"UNAUTHENTICATED"}})",
         functions::status::unauthenticated,
         u"Sign in first."_s,
         {}},
        {200,
         R"({"error":{"message":"Not yours.","status":"PERMISSION_DENIED"}})",
         functions::status::permissionDenied,
         u"Not yours."_s,
         {}},
        {500,
         R"({"error":{"message":"whatever","status":"TEAPOT"}})",
         functions::status::internal,
         u"INTERNAL"_s,
         {}},
        {503, "<html>Service Unavailable</html>", functions::status::unavailable, u"UNAVAILABLE"_s, {}},
        {404, "", functions::status::notFound, u"NOT FOUND"_s, {}},
        {418, "{}", functions::status::unknown, u"UNKNOWN"_s, {}},
        {200, R"({"nothing":1})", functions::status::internal, u"Response is missing data field."_s, {}},
        {200, "not json", functions::status::internal, u"Response is not a valid JSON object."_s, {}},
    };
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    const functions::Client client(network, settingsFor(server));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.http);
        SCOPED_TRACE(c.body.toStdString());
        server.answer(c.http, c.body);
        // Server and client are reused across rows; only the scripted answer changes between them.
        const DomainError error = callError(client.call(u"submitRequest"_s, payload));
        EXPECT_EQ(error.domain(), errordomain::functions);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), c.message);
        // The message must appear both as the error's description and under NSLocalizedDescription
        // in the user info.
        EXPECT_EQ(error.userInfo().value(u"NSLocalizedDescription"_s).toString(), c.message);
        // The expected code text comes from codeText on the status number, so the table lists
        // numbers only.
        EXPECT_EQ(error.userInfo().value(u"code"_s).toString(), functions::status::codeText(c.code));
        EXPECT_EQ(error.userInfo().contains(u"details"_s), c.details.has_value());
        if (c.details) {
            EXPECT_EQ(error.userInfo().value(u"details"_s).toString(), *c.details);
        }
    }
}

// A port nobody listens on gives the URL-loading "cannot connect to host" error.
TEST(CallableClient, RefusedConnectionIsUrlLoadingError) {
    // A free local port is bound and then closed at once, so the call aims at a port known to have
    // no listener.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString host = u"127.0.0.1:"_s + QString::number(probe.serverPort());
    probe.close();
    QNetworkAccessManager network;
    const functions::Client client(network, {u"demo-velmor"_s, u"us-central1"_s, host});

    const DomainError error = callError(client.call(u"submitRequest"_s, payload));
    EXPECT_EQ(error.domain(), errordomain::network);
    EXPECT_EQ(error.code(), urlerror::cannotConnectToHost);
}

// A server that never answers ends the call at the time-out with the URL-loading time-out code.
TEST(CallableClient, SilentServerTimesOut) {
    LoopbackHttpServer server;
    server.setSilent(true);
    QNetworkAccessManager network;
    functions::Settings settings = settingsFor(server);
    // The time-out is short, so the silent server's lack of a reply ends the call quickly.
    settings.timeout = std::chrono::milliseconds(300);
    const functions::Client client(network, settings);

    const DomainError error = callError(client.call(u"submitRequest"_s, payload));
    EXPECT_EQ(error.domain(), errordomain::network);
    EXPECT_EQ(error.code(), urlerror::timedOut);
    // The request did reach the server, so the error comes from the time-out and not from a failed
    // connection.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A call keeps going when its client is destroyed while it waits for the answer.
TEST(CallableClient, CallOutlivesClient) {
    LoopbackHttpServer server;
    server.answer(200, R"({"result":"done"})");
    QNetworkAccessManager network;
    auto client = std::make_unique<functions::Client>(network, settingsFor(server),
                                                      std::make_shared<FixedSession>(u"id-token-2"_s));
    // The task is made while the client exists and is only run after the client is destroyed; the
    // answer and the bearer token from FixedSession must still arrive.
    QCoro::Task<QJsonValue> call = client->call(u"submitRequest"_s, payload);
    client.reset();
    EXPECT_EQ(test::runCall(std::move(call)), QJsonValue(u"done"_s));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().headers.value("authorization"), "Bearer id-token-2");
}
