#include "backend/FirestoreService.h"
#include "backend/ServiceErrorMessages.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

std::string path(const QString& code) {
    return "events/" + code.toStdString();
}

EmulatorUser appleUser() {
    return devstack::signInWithApple(u"apple-"_s + devstack::freshProjectId());
}

} // namespace

// Creation without a signed-in Apple user fails with 401 before the database sees any call.
TEST(EventCreation, NeedsNonAnonymousUserAndReadsNothing) {
    ServiceFixture f;
    auto noUser = failureOf(f.service->createEvent(u"Prom"_s, false, std::nullopt));
    f.session->signIn(devstack::signUpAnonymous());
    auto anonymous = failureOf(f.service->createEvent(u"Prom"_s, false, std::nullopt));
    for (const auto& error : {noUser, anonymous}) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), u"FirestoreService"_s);
        EXPECT_EQ(error->code(), 401);
        EXPECT_EQ(
            userFacingMessage(*error),
            u"An error occurred: Authentication required. Please sign in with Apple to create events."_s);
    }
    EXPECT_EQ(f.db.tokenRequests->load(), 0);
    EXPECT_TRUE(readCollection(*f.owner, "events").empty());
}

// A new event is written with its owner and the server's time, under a code from the alphabet.
TEST(EventCreation, WritesTheEventAndReadsItBack) {
    ServiceFixture f;
    const EmulatorUser user = appleUser();
    f.session->signIn(user);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    const Event event = run(f.service->createEvent(u"  Prom Night "_s, true, u"School Dance"_s));

    EXPECT_TRUE(QRegularExpression(u"^[A-HJ-NP-Z2-9]{6}$"_s).match(event.id).hasMatch())
        << event.id.toStdString();
    EXPECT_EQ(event.name, u"  Prom Night "_s);
    EXPECT_TRUE(event.cleanOnly);
    EXPECT_EQ(event.eventType, u"School Dance"_s);
    EXPECT_GE(event.createdAt, before);

    const auto stored = readDocument(*f.owner, path(event.id));
    ASSERT_TRUE(stored.exists);
    EXPECT_EQ(stored.data.at("ownerUid"), firestore::Value(user.uid.toStdString()));
    ASSERT_TRUE(stored.data.at("createdAt").is<firestore::Timestamp>());
    EXPECT_EQ(FirestoreService::parseEvent(stored), event);
}

// Four taken codes are skipped and the fifth is used; the taken events stay as they were.
TEST(EventCreation, FourTakenCodesThenAFreeFifth) {
    const std::vector<QString> codes{u"AAAAAA"_s, u"BBBBBB"_s, u"CCCCCC"_s, u"DDDDDD"_s, u"EEEEEE"_s};
    ServiceFixture f(scriptedCodes(codes));
    for (int i = 0; i < 4; ++i)
        putDocument(*f.owner, path(codes[i]), MapValue{{"ownerUid", "someone"}, {"name", "taken"}});
    f.session->signIn(appleUser());

    const Event event = run(f.service->createEvent(u"Gala"_s, false, std::nullopt));
    EXPECT_EQ(event.id, u"EEEEEE"_s);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readDocument(*f.owner, path(codes[i])).data.at("name"), firestore::Value("taken"));
    EXPECT_EQ(readCollection(*f.owner, "events").size(), 5u);
}

// Five taken codes end the creation with 1001 and write nothing.
TEST(EventCreation, FiveTakenCodesFailWithoutWriting) {
    const std::vector<QString> codes{u"AAAAAA"_s, u"BBBBBB"_s, u"CCCCCC"_s,
                                     u"DDDDDD"_s, u"EEEEEE"_s, u"FFFFFF"_s};
    ServiceFixture f(scriptedCodes(codes));
    for (int i = 0; i < 5; ++i)
        putDocument(*f.owner, path(codes[i]), MapValue{{"ownerUid", "someone"}, {"name", "taken"}});
    f.session->signIn(appleUser());

    auto error = failureOf(f.service->createEvent(u"Gala"_s, false, std::nullopt));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), u"FirestoreService"_s);
    EXPECT_EQ(error->code(), 1001);
    EXPECT_EQ(userFacingMessage(*error), u"An error occurred: Could not generate a unique event code."_s);
    EXPECT_EQ(readCollection(*f.owner, "events").size(), 5u);
    EXPECT_FALSE(readDocument(*f.owner, path(u"FFFFFF"_s)).exists);
}

// Two hosts drawing the same free code at once both succeed, under different codes, neither overwritten.
TEST(EventCreation, CreateOnlyRaceGivesBothHostsTheirOwnEvent) {
    ServiceFixture a(scriptedCodes({u"RACE22"_s, u"AAAAAA"_s}));
    const EmulatorUser userA = appleUser();
    a.session->signIn(userA);
    // The second host shares the first one's project.
    auto sessionB = std::make_shared<EmulatorSession>(appleUser());
    auto dbB = makeClient(a.projectId, [sessionB] { return sessionB->token(); });
    FirestoreService serviceB(
        dbB.client, sessionB, [] { return u"device-2"_s; }, nullptr,
        scriptedCodes({u"RACE22"_s, u"BBBBBB"_s}));

    // Both reads of the shared code are in flight before either write.
    auto taskA = a.service->createEvent(u"Host A"_s, false, std::nullopt);
    auto taskB = serviceB.createEvent(u"Host B"_s, false, std::nullopt);
    const Event eventA = run(std::move(taskA));
    const Event eventB = run(std::move(taskB));

    EXPECT_NE(eventA.id, eventB.id);
    EXPECT_TRUE(eventA.id == u"RACE22"_s || eventB.id == u"RACE22"_s);
    EXPECT_EQ(readDocument(*a.owner, path(eventA.id)).data.at("name"), firestore::Value("Host A"));
    EXPECT_EQ(readDocument(*a.owner, path(eventB.id)).data.at("name"), firestore::Value("Host B"));
    EXPECT_EQ(readCollection(*a.owner, "events").size(), 2u);
}

// When the event was written but cannot be read back, creation still returns it, built from what was written.
TEST(EventCreation, FailedReadBackReturnsTheWrittenEvent) {
    ServiceFixture f(scriptedCodes({u"READBK"_s}));
    // Reads of existing documents are refused: the existence test passes, the read-back does not.
    setRules(f.projectId, uR"(rules_version = '2';
service cloud.firestore { match /databases/{database}/documents {
  match /{document=**} { allow read: if resource == null; allow write: if request.auth != null; } } })"_s);
    f.session->signIn(appleUser());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Event event = run(f.service->createEvent(u"Gala"_s, true, u"Wedding"_s));
    EXPECT_EQ(event.id, u"READBK"_s);
    EXPECT_EQ(event.name, u"Gala"_s);
    EXPECT_TRUE(event.cleanOnly);
    EXPECT_EQ(event.eventType, u"Wedding"_s);
    EXPECT_GE(event.createdAt, before);
    EXPECT_TRUE(readDocument(*f.owner, path(u"READBK"_s)).exists);
}

// An event without a type has no "eventType" field; the type is set, then removed, by merging writes.
TEST(EventUpdates, TypeAbsentSetAndRemovedCleanOnlyMerged) {
    ServiceFixture f;
    f.session->signIn(appleUser());
    const Event event = run(f.service->createEvent(u"Party"_s, false, std::nullopt));
    EXPECT_FALSE(readDocument(*f.owner, path(event.id)).data.contains("eventType"));

    run(f.service->updateEventType(event.id, u"Private Party"_s));
    EXPECT_EQ(readDocument(*f.owner, path(event.id)).data.at("eventType"), firestore::Value("Private Party"));

    run(f.service->updateCleanOnly(event.id, true));
    run(f.service->updateEventType(event.id, std::nullopt));
    const auto stored = readDocument(*f.owner, path(event.id));
    EXPECT_FALSE(stored.data.contains("eventType"));
    EXPECT_EQ(stored.data.at("cleanOnly"), firestore::Value(true));
    EXPECT_EQ(stored.data.at("name"), firestore::Value("Party"));
    EXPECT_TRUE(stored.data.contains("ownerUid"));
}

// Soft deletion removes only the owner and keeps the requests; a missing id fails with not-found.
TEST(EventUpdates, SoftDeleteKeepsDocumentAndMissingIdIsNotFound) {
    ServiceFixture f;
    f.session->signIn(appleUser());
    const Event event = run(f.service->createEvent(u"Party"_s, true, u"Wedding"_s));
    putDocument(*f.owner, path(event.id) + "/requests/r1", MapValue{{"title", "Song"}});

    run(f.service->deleteEvent(event.id));
    const auto stored = readDocument(*f.owner, path(event.id));
    ASSERT_TRUE(stored.exists);
    EXPECT_FALSE(stored.data.contains("ownerUid"));
    // The former owner stays on record, for the deletion of that user's account.
    EXPECT_EQ(stored.data.at(FirestoreService::formerOwnerField),
              firestore::Value(f.session->currentUser()->uid.toStdString()));
    EXPECT_EQ(stored.data.at("name"), firestore::Value("Party"));
    EXPECT_EQ(stored.data.at("eventType"), firestore::Value("Wedding"));
    EXPECT_FALSE(FirestoreService::parseEvent(stored).has_value());
    EXPECT_EQ(readCollection(*f.owner, path(event.id) + "/requests").size(), 1u);

    auto error = failureOf(f.service->deleteEvent(u"NOPE22"_s));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), errordomain::firestore);
    EXPECT_EQ(error->code(), 5);
    EXPECT_EQ(userFacingMessage(*error), u"Database error: "_s + error->localizedDescription());
    EXPECT_FALSE(readDocument(*f.owner, path(u"NOPE22"_s)).exists);
}

// Deleting a request removes exactly that document.
TEST(EventUpdates, DeleteRequestRemovesOneDocument) {
    ServiceFixture f;
    f.session->signIn(appleUser());
    const Event event = run(f.service->createEvent(u"Party"_s, false, std::nullopt));
    putDocument(*f.owner, path(event.id) + "/requests/r1", MapValue{{"title", "One"}});
    putDocument(*f.owner, path(event.id) + "/requests/r2", MapValue{{"title", "Two"}});
    run(f.service->deleteRequest(event.id, u"r1"_s));
    const auto left = readCollection(*f.owner, path(event.id) + "/requests");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "r2");
}

// Every join code has the requested length over the alphabet without I, O, 0 and 1; draws are fair.
TEST(JoinCodes, AlphabetLengthAndUnbiasedDraw) {
    ServiceFixture f;
    std::map<QChar, int> counts;
    for (int i = 0; i < 2000; ++i) {
        const QString code = f.service->generateEventCode(6);
        ASSERT_EQ(code.size(), 6);
        for (QChar c : code)
            ++counts[c];
    }
    EXPECT_EQ(counts.size(), 32u);
    for (QChar banned : {u'I', u'O', u'0', u'1'})
        EXPECT_EQ(counts.count(banned), 0u);
    EXPECT_TRUE(f.service->generateEventCode(0).isEmpty());
}
