/*
 * Runs the submitRequest callable on the local emulator stack and checks what it stores and how
 * its refusals arrive. Each test calls through a functions::Client, signed in as a newly created
 * anonymous user or given a chosen session. It then checks the reply, the CloudError mapped from
 * any DomainError, and the request documents read straight from the Firestore emulator's REST API.
 * Errors are set up beforehand by writing a document at standin/submitRequest/errors/<eventId>,
 * optionally with a count. Every test draws a random event id, so tests do not share stored
 * requests or injected errors.
 */
#include "backend/CloudError.h"
#include "platform/functions/Client.h"
#include "platform/functions/Status.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/support/CallableFixtures.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using velmor::test::callError;
using velmor::test::FixedSession;
namespace devstack = velmor::test::devstack;

namespace {

// Appends the first 12 characters of a new UUID's 32-hex-digit form, upper-cased, so "FN" gives
// "FN" plus twelve hex digits.
QString uniqueId(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// Builds a payload with all six keys. notes and artworkURL are QJsonValue so a test can pass null,
// an empty string or a URL; the tests' {} is a null QJsonValue, not an absent key.
QJsonObject payload(const QString& eventId, const QString& title, QJsonValue notes, QJsonValue artworkURL,
                    bool isPlaylistImport = false) {
    return QJsonObject{{u"eventId"_s, eventId},        {u"title"_s, title},
                       {u"artist"_s, u"The Artist"_s}, {u"notes"_s, notes},
                       {u"artworkURL"_s, artworkURL},  {u"isPlaylistImport"_s, isPlaylistImport}};
}

// For example, "events/X/requests" becomes the emulator's REST URL ending in
// "/documents/events/X/requests" under the stack's project.
QString documentsUrl(const QString& path) {
    return u"http://"_s + devstack::firestoreHost() + u"/v1/projects/"_s + devstack::projectId() +
           u"/databases/(default)/documents/"_s + path;
}

// The Firestore emulator accepts the "owner" bearer token as an admin, so these requests skip the
// security rules.
const QList<QPair<QByteArray, QByteArray>> asOwner{{"Authorization", "Bearer owner"}};

// The stored request documents of an event, by document id (read past the rules).
QMap<QString, QJsonObject> storedRequests(const QString& eventId) {
    const auto response =
        test::httpCall("GET", QUrl(documentsUrl(u"events/"_s + eventId + u"/requests"_s)), {}, asOwner);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    QMap<QString, QJsonObject> documents;
    // An empty collection has no "documents" key; toArray on the missing value gives an empty
    // array, so the map comes back empty.
    for (const QJsonValue document : response.json().object().value(u"documents"_s).toArray()) {
        const QString name = document[u"name"_s].toString();
        // The last segment of the resource name is the document id, the same value the callable
        // returns as requestId.
        documents.insert(name.section(u'/', -1), document[u"fields"_s].toObject());
    }
    return documents;
}

// Makes the stand-in answer calls for this event with an error (count: that many times).
void injectError(const QString& eventId, const QString& status, const QString& message,
                 std::optional<int> count = std::nullopt) {
    // Fields use Firestore's REST typed-value form; the count goes as integerValue in a string
    // because REST encodes 64-bit integers as text.
    QJsonObject fields{{u"status"_s, QJsonObject{{u"stringValue"_s, status}}},
                       {u"message"_s, QJsonObject{{u"stringValue"_s, message}}}};
    if (count)
        fields.insert(u"count"_s, QJsonObject{{u"integerValue"_s, QString::number(*count)}});
    // A PATCH without an update mask creates the document or replaces all its fields, so a later
    // call for the same event drops any earlier count.
    const auto response =
        test::httpCall("PATCH", QUrl(documentsUrl(u"standin/submitRequest/errors/"_s + eventId)),
                       QJsonDocument(QJsonObject{{u"fields"_s, fields}}).toJson(), asOwner);
    // A failed ASSERT here only returns from this helper; the calling test keeps running.
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

class SubmitRequestStandIn : public ::testing::Test {
protected:
    // An empty deviceId makes the device callback return an empty string; each client reads the
    // fixture's network manager.
    functions::Client clientFor(std::shared_ptr<auth::UserSession> session, QString deviceId = {}) {
        return functions::Client(network,
                                 {devstack::projectId(), u"us-central1"_s, devstack::functionsHost()},
                                 std::move(session), {}, [deviceId] { return deviceId; });
    }
    // Every call signs up a fresh anonymous user on the Authentication emulator and wraps its id
    // token and uid in a FixedSession.
    functions::Client signedInClient(QString deviceId = {}) {
        const test::EmulatorUser user = devstack::signUpAnonymous();
        return clientFor(std::make_shared<FixedSession>(user.idToken, user.uid), std::move(deviceId));
    }

    QNetworkAccessManager network;
};

} // namespace

// The six keys with null notes and artwork reach the function, which stores the request with
// the device id of the header, server time, zero counts and the optional fields only when given.
TEST_F(SubmitRequestStandIn, StoresRequestDocument) {
    const QString eventId = uniqueId(u"FN"_s);
    const QString device = uniqueId(u"device-"_s);
    const functions::Client client = signedInClient(device);

    // Null notes and artwork, padded title and isPlaylistImport true: the stored document should
    // keep the padding and omit both optional fields.
    const QJsonValue bare = test::runCall(client.call(
        u"submitRequest"_s, payload(eventId, u"  Bare Song  "_s, QJsonValue::Null, QJsonValue::Null, true)));
    // An empty note counts as given and is stored, unlike null.
    const QJsonValue full = test::runCall(client.call(
        u"submitRequest"_s, payload(eventId, u"Full Song"_s, u""_s, u"https://art.example/cover.jpg"_s)));

    const auto documents = storedRequests(eventId);
    ASSERT_EQ(documents.size(), 2);
    // Documents are matched to calls by the requestId each reply carries, not by order.
    const QJsonObject bareFields = documents.value(bare[u"requestId"_s].toString());
    EXPECT_EQ(bareFields[u"title"_s][u"stringValue"_s], u"  Bare Song  "_s);
    EXPECT_EQ(bareFields[u"artist"_s][u"stringValue"_s], u"The Artist"_s);
    EXPECT_FALSE(bareFields.contains(u"notes"_s));
    EXPECT_FALSE(bareFields.contains(u"artworkURL"_s));
    EXPECT_EQ(bareFields[u"isPlaylistImport"_s][u"booleanValue"_s], true);
    EXPECT_EQ(bareFields[u"createdByDevice"_s][u"stringValue"_s], device);
    EXPECT_TRUE(bareFields[u"createdAt"_s][u"timestampValue"_s].isString());
    // The three counters are stored as integerValue "0", the REST text form of zero.
    for (const QString& count : {u"likeCount"_s, u"dislikeCount"_s, u"score"_s})
        EXPECT_EQ(bareFields[count][u"integerValue"_s], u"0"_s) << count.toStdString();

    const QJsonObject fullFields = documents.value(full[u"requestId"_s].toString());
    EXPECT_EQ(fullFields[u"notes"_s][u"stringValue"_s], u""_s);
    EXPECT_EQ(fullFields[u"artworkURL"_s][u"stringValue"_s], u"https://art.example/cover.jpg"_s);
    EXPECT_EQ(fullFields[u"isPlaylistImport"_s][u"booleanValue"_s], false);
}

// A payload missing one of the six keys is refused as an invalid argument and stores nothing.
TEST_F(SubmitRequestStandIn, RefusesIncompletePayload) {
    const QString eventId = uniqueId(u"FN"_s);
    QJsonObject incomplete = payload(eventId, u"Song"_s, QJsonValue::Null, QJsonValue::Null);
    // The key is removed rather than set to null; null is accepted, an absent key is refused.
    incomplete.remove(u"notes"_s);

    const DomainError error = callError(signedInClient().call(u"submitRequest"_s, incomplete));
    EXPECT_EQ(error.code(), functions::status::invalidArgument);
    EXPECT_TRUE(error.localizedDescription().contains(u"notes"_s)) << error.what();
    EXPECT_EQ(CloudError::fromCallableError(error).kind(), CloudError::Kind::invalidArgument);
    EXPECT_TRUE(storedRequests(eventId).isEmpty());
}

// The backend's rate limit arrives as resourceExhausted carrying the backend's message; once
// the limit is over the next call goes through.
TEST_F(SubmitRequestStandIn, RateLimitIsResourceExhausted) {
    const QString eventId = uniqueId(u"FN"_s);
    const QString message = u"Too many requests. Please wait 30 seconds before requesting again."_s;
    // With a count of 1 only the first call is refused.
    injectError(eventId, u"RESOURCE_EXHAUSTED"_s, message, 1);
    const functions::Client client = signedInClient();

    const DomainError error = callError(client.call(u"submitRequest"_s, payload(eventId, u"Song"_s, {}, {})));
    EXPECT_EQ(error.domain(), errordomain::functions);
    EXPECT_EQ(error.code(), functions::status::resourceExhausted);
    // Equality covers both kind and message, so the backend's text must pass through unchanged.
    EXPECT_EQ(CloudError::fromCallableError(error), CloudError(CloudError::Kind::resourceExhausted, message));
    EXPECT_TRUE(storedRequests(eventId).isEmpty());

    // The injected error is used up, so the same payload now succeeds and stores one request.
    test::runCall(client.call(u"submitRequest"_s, payload(eventId, u"Song"_s, {}, {})));
    EXPECT_EQ(storedRequests(eventId).size(), 1);
}

// The backend's refusals, as the emulator sends them over HTTP, become the matching cases.
TEST_F(SubmitRequestStandIn, RefusalsBecomeCloudErrors) {
    const QString eventId = uniqueId(u"FN"_s);
    const functions::Client client = signedInClient();
    // Each backend status paired with the CloudError kind expected from it; UNAVAILABLE has no
    // case of its own and maps to unknown.
    const std::vector<std::pair<QString, CloudError::Kind>> cases{
        {u"NOT_FOUND"_s, CloudError::Kind::notFound},
        {u"FAILED_PRECONDITION"_s, CloudError::Kind::failedPrecondition},
        {u"PERMISSION_DENIED"_s, CloudError::Kind::permissionDenied},
        {u"INTERNAL"_s, CloudError::Kind::internalError},
        {u"UNAVAILABLE"_s, CloudError::Kind::unknown},
    };
    for (const auto& [status, kind] : cases) {
        SCOPED_TRACE(status.toStdString());
        const QString message = u"Refused with "_s + status;
        // No count is given, so each injection replaces the previous one for this event and stays
        // in force until overwritten.
        injectError(eventId, status, message);
        const DomainError error =
            callError(client.call(u"submitRequest"_s, payload(eventId, u"Song"_s, {}, {})));
        EXPECT_EQ(CloudError::fromCallableError(error), CloudError(kind, message));
    }
}

// Without a user, or with a token the Authentication emulator never issued, the call is refused.
TEST_F(SubmitRequestStandIn, RefusesUnauthenticatedCaller) {
    const QString eventId = uniqueId(u"FN"_s);
    const QString forgedUid = uniqueId(u"ghost"_s);
    // A null shared_ptr stands for no signed-in user; the second session carries an unsigned id
    // token for a uid the Authentication emulator never created.
    for (const auto& session :
         {std::shared_ptr<FixedSession>(),
          std::make_shared<FixedSession>(devstack::unsignedIdToken(forgedUid), forgedUid)}) {
        SCOPED_TRACE(session ? "forged token" : "no user");
        const DomainError error =
            callError(clientFor(session).call(u"submitRequest"_s, payload(eventId, u"Song"_s, {}, {})));
        EXPECT_EQ(error.code(), functions::status::unauthenticated);
        EXPECT_EQ(CloudError::fromCallableError(error).kind(), CloudError::Kind::unauthenticated);
    }
    // Neither refused call may have stored anything for the event.
    EXPECT_TRUE(storedRequests(eventId).isEmpty());
}
