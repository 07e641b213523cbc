#include "imports/PlaylistImportLoop.h"
#include "platform/auth/AuthClient.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/imports/fixtures/NewEventStack.h"
#include "tests/imports/fixtures/StoredRecords.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "tests/support/RunTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Disables the user at the Authentication emulator, as its administrator.
void disableUser(const QString& uid) {
    const QUrl url(u"http://"_s + devstack::authHost() + u"/identitytoolkit.googleapis.com/v1/projects/"_s +
                   devstack::projectId() + u"/accounts:update"_s);
    const HttpResponse response = httpCall(
        "POST", url, QJsonDocument(QJsonObject{{u"localId"_s, uid}, {u"disableUser"_s, true}}).toJson(),
        {{"Authorization", "Bearer owner"}, {"Content-Type", "application/json"}});
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

} // namespace

// The DJ's account was disabled while the program holds a token of the hour: the import asks
// the service before its first track, the service's answer signs the DJ out with the reason,
// and not one track is submitted.
TEST(ImportAccountCheck, AGoneAccountSubmitsNothing) {
    NewEventStack stack;
    const QString uid = stack.uid();
    ASSERT_FALSE(uid.isEmpty());
    // An event of the DJ's from an earlier day.
    const QString eventId = u"CHK"_s + QUuid::createUuid().toString(QUuid::Id128).left(3).toUpper();
    putDocument(*stackOwnerClient(), "events/" + eventId.toStdString(),
                firestore::MapValue{{"ownerUid", uid.toStdString()}, {"name", "Checked Party"}});
    int signedOutByService = 0;
    QObject::connect(&stack.auth(), &auth::AuthClient::signedOutByService, [&] { ++signedOutByService; });
    disableUser(uid);

    const Event event{eventId, u"Checked Party"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt};
    const QList<ImportTrack> tracks{{u"One"_s, u"The Band"_s, std::nullopt},
                                    {u"Two"_s, u"The Band"_s, std::nullopt}};
    LogCapture log;
    const PlaylistImportResult result = run(PlaylistImportLoop::run(
        {event, tracks, u"Suggested By Event DJ"_s},
        [&stack]() -> FirestoreService& { return stack.state().firestoreService(); }, {}, {}));
    const QStringList lines = log.lines();

    EXPECT_EQ(result.succeeded, 0);
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.failedTitles, QStringList({u"One"_s, u"Two"_s}));
    EXPECT_EQ(result.lastFailure, u"Authentication required. Please sign in again."_s);
    EXPECT_TRUE(lines.filter(u"📤 Submitting track"_s).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"❌ Nothing imported, the account was signed out: "_s).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(stack.storedRequests(eventId).isEmpty());
    EXPECT_FALSE(stack.auth().currentUser());
    EXPECT_EQ(signedOutByService, 1);
}
