#include "backend/CloudError.h"
#include "backend/FirestoreService.h"
#include "backend/ServiceErrorMessages.h"
#include "platform/functions/Client.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

// The service on the stack's own project, where the callable stand-in writes.
struct SubmissionFixture {
    QNetworkAccessManager network;
    std::shared_ptr<EmulatorSession> session = std::make_shared<EmulatorSession>(devstack::signUpAnonymous());
    std::shared_ptr<firestore::Client> owner = makeOwnerClient(devstack::projectId());
    QString eventId = u"SUB"_s + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    std::unique_ptr<FirestoreService> service;

    // The device id sent with the call and the one used to read back may differ, to
    // make the read-back find nothing.
    explicit SubmissionFixture(QString sentDevice = u"device-S"_s, QString readDevice = u"device-S"_s,
                               bool readBackAllowed = true) {
        functions::Settings settings;
        settings.projectId = devstack::projectId();
        settings.emulatorHost = devstack::functionsHost();
        auto callable = std::make_shared<functions::Client>(network, settings, session, nullptr,
                                                            [sentDevice] { return sentDevice; });
        auto weak = std::weak_ptr<EmulatorSession>(session);
        auto db = makeClient(devstack::projectId(), [weak, readBackAllowed]() -> std::optional<QString> {
            auto s = weak.lock();
            return s && readBackAllowed ? s->token() : std::nullopt;
        });
        service = std::make_unique<FirestoreService>(
            db.client, session, [readDevice] { return readDevice; }, callable);
    }

    RequestItem submit(const QString& title, std::optional<QString> notes,
                       std::optional<QString> artwork = {}) {
        return run(
            service->submitRequest(eventId, title, u"Artist"_s, std::move(notes), std::move(artwork), false));
    }
};

} // namespace

// A submitted request is read back from the document the function stored for this device.
TEST(RequestSubmission, ReadsBackTheStoredRequest) {
    SubmissionFixture f;
    const RequestItem request = f.submit(u"  Song  "_s, std::nullopt, std::nullopt);
    const auto stored = readCollection(*f.owner, "events/" + f.eventId.toStdString() + "/requests");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(request.id, QString::fromStdString(stored[0].id));
    EXPECT_EQ(request.eventId, f.eventId);
    EXPECT_EQ(request.title, u"  Song  "_s); // sent, stored and read back untrimmed
    EXPECT_FALSE(request.notes.has_value());
    EXPECT_FALSE(request.artworkURL.has_value());
    EXPECT_FALSE(stored[0].data.contains("notes")); // sent as null
    EXPECT_EQ(stored[0].data.at("createdByDevice"), firestore::Value("device-S"));

    const RequestItem withNote = f.submit(u"Other"_s, u"for Ana"_s, u"https://a/1.jpg"_s);
    EXPECT_EQ(withNote.title, u"Other"_s);
    EXPECT_EQ(withNote.notes, u"for Ana"_s);
    EXPECT_EQ(withNote.artworkURL, u"https://a/1.jpg"_s);
}

// When the read-back finds nothing, or fails, the caller gets a trimmed local record instead of an error.
TEST(RequestSubmission, MissingOrFailedReadBackGivesLocalRecord) {
    const QRegularExpression upperUuid(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    for (bool readBackAllowed : {true, false}) {
        SubmissionFixture f(u"device-S"_s, u"another-device"_s, readBackAllowed);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const RequestItem local = f.submit(u"  Song \n"_s, u""_s, u"https://a/2.jpg"_s);
        EXPECT_TRUE(upperUuid.match(local.id).hasMatch()) << local.id.toStdString();
        EXPECT_EQ(local.eventId, f.eventId);
        EXPECT_EQ(local.title, u"Song"_s);
        EXPECT_EQ(local.artist, u"Artist"_s);
        EXPECT_FALSE(local.notes.has_value());
        EXPECT_EQ(local.artworkURL, u"https://a/2.jpg"_s);
        EXPECT_EQ(local.score, 0);
        EXPECT_EQ(local.likeCount + local.dislikeCount, 0);
        EXPECT_GE(local.createdAt, before);
        // The request was made all the same, with the empty note as sent.
        const auto stored = readCollection(*f.owner, "events/" + f.eventId.toStdString() + "/requests");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].data.at("notes"), firestore::Value(""));
    }
}

// The function's refusal reaches the caller as a CloudError with the service's message; nothing is read back.
TEST(RequestSubmission, RateLimitBecomesResourceExhausted) {
    SubmissionFixture f;
    putDocument(*f.owner, "standin/submitRequest/errors/" + f.eventId.toStdString(),
                MapValue{{"status", "RESOURCE_EXHAUSTED"},
                         {"message", "Please wait a minute before requesting again."}});
    try {
        f.submit(u"Song"_s, std::nullopt);
        ADD_FAILURE() << "the submission did not fail";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.kind(), CloudError::Kind::resourceExhausted);
        EXPECT_EQ(error.errorDescription(), u"Please wait a minute before requesting again."_s);
        EXPECT_EQ(userFacingMessage(error),
                  u"An error occurred: Please wait a minute before requesting again."_s);
    }
    EXPECT_TRUE(readCollection(*f.owner, "events/" + f.eventId.toStdString() + "/requests").empty());
}
