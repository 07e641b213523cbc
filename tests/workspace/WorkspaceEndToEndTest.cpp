/*
 * Runs the event detail view model against the dev stack's database emulator and callable
 * functions, end to end. Requests are seeded as raw database documents over HTTP, reach the view
 * model, get matched against a seeded music library cache, and are then changed by a submission, a
 * rewritten score and a deletion. Each wait spins the event loop until the view model's state
 * catches up, because results arrive asynchronously. The second test swaps in a RequestFeed and a
 * client with a token for a user who does not own the event, so the database refuses the deletion.
 */
#include "backend/FirestoreService.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "platform/functions/Client.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "tests/support/RunTask.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;
namespace stack = velmor::test::devstack;
using stack::asOwner;
using stack::documentUrl;
using stack::writeDocument;

namespace {

// Keeps the queue order, so comparing the lists checks order as well as membership.
QStringList matchIds(const QList<SongMatch>& matches) {
    QStringList ids;
    for (const SongMatch& match : matches)
        ids.append(match.id);
    return ids;
}

// Builds request fields in the database's typed-value form, integers as decimal strings; likeCount
// is the score clamped at 0 and dislikeCount is always 0. The minute is padded to two digits, so 3
// gives ":03:09".
QJsonObject requestFields(const QString& title, const QString& artist, qint64 score, int minute) {
    const auto integer = [](qint64 value) {
        return QJsonObject{{u"integerValue"_s, QString::number(value)}};
    };
    return {{u"title"_s, QJsonObject{{u"stringValue"_s, title}}},
            {u"artist"_s, QJsonObject{{u"stringValue"_s, artist}}},
            {u"createdAt"_s,
             QJsonObject{{u"timestampValue"_s, u"2025-06-14T21:%1:09Z"_s.arg(minute, 2, 10, QChar(u'0'))}}},
            {u"likeCount"_s, integer(score > 0 ? score : 0)},
            {u"dislikeCount"_s, integer(0)},
            {u"score"_s, integer(score)}};
}

// Reports the emulator user's uid and anonymous flag, and hands back that user's stored id token
// whatever flag idToken is called with.
class EmulatorUserSession final : public auth::UserSession {
public:
    explicit EmulatorUserSession(EmulatorUser user) : user_(std::move(user)) {}
    std::optional<auth::User> currentUser() const override {
        return auth::User{user_.uid, user_.anonymous, {}};
    }
    QCoro::Task<std::optional<QString>> idToken(bool) override { co_return user_.idToken; }

private:
    EmulatorUser user_;
};

// A plaintext client to the emulator that always presents the given token; its callbacks are
// posted to the main thread so they run while the test spins the event loop.
firestore::ClientSettings ownerSettings(std::string token = "owner") {
    firestore::ClientSettings settings;
    settings.projectId = stack::projectId().toStdString();
    settings.endpoint = stack::firestoreHost().toStdString();
    settings.useTls = false;
    settings.tokenSource = [token](firestore::TokenCallback callback) { callback(token); };
    settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
    return settings;
}

} // namespace

// Against the emulator and the submission stand-in: seeded requests are matched, a submitted one
// is added and matched, a vote reorders the queue while the DJ's pick survives it, and deleting
// a request removes its document and its row.
TEST(WorkspaceEndToEnd, LiveRequestsFromTheDatabase) {
    TemporaryHome home;
    const QList<MusicLibraryFile> files{
        libraryFile(home.musicFolder(), u"Band - Alpha Storm.mp3"_s, u"Alpha Storm"_s, u"Band"_s),
        libraryFile(home.musicFolder(), u"Band - Alpha Storm (Live).mp3"_s, u"Alpha Storm Live"_s, u"Band"_s),
        libraryFile(home.musicFolder(), u"Band - Broken Harbor.mp3"_s, u"Broken Harbor"_s, u"Band"_s),
        libraryFile(home.musicFolder(), u"Band - Crimson Tide.mp3"_s, u"Crimson Tide"_s, u"Band"_s),
        libraryFile(home.musicFolder(), u"Band - Dancing Queen.mp3"_s, u"Dancing Queen"_s, u"Band"_s)};
    // Seeds the library cache with the five files, so matching uses them without scanning the
    // music folder.
    TestLibrary library(home.path(), files);
    UserDefaultsActor savedChoices(library.defaults);
    MatchCacheActor matchCache(home.path() + u"/app/MatchCache"_s);
    AnsweringFilePanel panel;

    QNetworkAccessManager network;
    const EmulatorUser guest = stack::signUpAnonymous();
    // Shared by the callable client and the service, so both act as the same anonymous guest.
    auto session = std::make_shared<EmulatorUserSession>(guest);
    // The submission is read back by the device id the callable carries.
    const QString device = u"ws-device-"_s + QUuid::createUuid().toString(QUuid::Id128);
    const auto deviceId = [device] { return device; };
    auto callable = std::make_shared<functions::Client>(
        network, functions::Settings{stack::projectId(), u"us-central1"_s, stack::functionsHost()}, session,
        nullptr, deviceId);
    FirestoreService service(std::make_shared<firestore::Client>(ownerSettings()), session, deviceId,
                             callable);

    // "WS" plus four random uppercased hex characters, so repeated runs against the same emulator
    // use separate events.
    const QString eventId = u"WS"_s + QUuid::createUuid().toString(QUuid::Id128).left(4).toUpper();
    writeDocument(u"events/"_s + eventId, {{u"name"_s, QJsonObject{{u"stringValue"_s, u"Workspace Party"_s}}},
                                           {u"cleanOnly"_s, QJsonObject{{u"booleanValue"_s, false}}}});
    // Scores 5, 3 and 1 give the expected queue r1, r2, r3; the minutes give each request a
    // distinct creation time.
    writeDocument(u"events/"_s + eventId + u"/requests/r1"_s,
                  requestFields(u"Alpha Storm"_s, u"Band"_s, 5, 1));
    writeDocument(u"events/"_s + eventId + u"/requests/r2"_s,
                  requestFields(u"Broken Harbor"_s, u"Band"_s, 3, 2));
    writeDocument(u"events/"_s + eventId + u"/requests/r3"_s,
                  requestFields(u"Crimson Tide"_s, u"Band"_s, 1, 3));

    // No requestStream is given here, so requests reach the view model through the service rather
    // than a test feed.
    EventDetailViewModel::Collaborators collaborators{.scanner = library.scanner,
                                                      .matchCache = matchCache,
                                                      .savedChoices = savedChoices,
                                                      .filePanel = panel,
                                                      .service = &service};
    auto viewModel = EventDetailViewModel::create(
        Event{eventId, u"Workspace Party"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt},
        collaborators);
    viewModel->startListening();

    // Waits for the count and for matching to finish together, since three rows can appear before
    // their matches are set.
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 3 && !viewModel->isMatching(); }));
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
    // The exact title "Alpha Storm" is chosen over the live version of the same song.
    EXPECT_EQ(viewModel->songMatches()[0].selectedFile, files[0]);

    // A guest's submission arrives through the stream and is matched on its own.
    const RequestItem submitted =
        run(service.submitRequest(eventId, u"Dancing Queen"_s, u"Band"_s, std::nullopt, std::nullopt, false));
    // The new request arrives through the same listener, so the test waits for a fourth matched
    // row.
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 4 && !viewModel->isMatching(); }));
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s, submitted.id}));
    EXPECT_EQ(viewModel->songMatches()[3].request.title, u"Dancing Queen"_s);
    EXPECT_EQ(viewModel->songMatches()[3].request.score, 0);
    EXPECT_EQ(viewModel->songMatches()[3].selectedFile, files[4]);

    // The DJ picks the live version for r1; then a vote lifts r3 to the top.
    viewModel->selectFile(files[1], u"r1"_s);
    // Rewriting r3 with score 10 puts it above r1's 5, after the DJ's pick for r1 was made.
    writeDocument(u"events/"_s + eventId + u"/requests/r3"_s,
                  requestFields(u"Crimson Tide"_s, u"Band"_s, 10, 3));
    // Checks for an empty list first so indexing the first row cannot fail while the queue
    // reloads.
    ASSERT_TRUE(waitUntil(
        [&] { return !viewModel->songMatches().isEmpty() && viewModel->songMatches()[0].id == u"r3"_s; }));
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"r3"_s, u"r1"_s, u"r2"_s, submitted.id}));
    // r1 moved to the second row and still carries the DJ's pick, not the exact-title match.
    EXPECT_EQ(viewModel->songMatches()[1].selectedFile, files[1]);

    // Deleting r2 removes its document and, once the database confirmed, its row.
    run(viewModel->deleteRequest(u"r2"_s));
    // The row is gone as soon as deleteRequest completes, before any further snapshot is waited
    // for.
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"r3"_s, u"r1"_s, submitted.id}));
    EXPECT_EQ(viewModel->requests().size(), 3);
    // A direct read as owner returns 404, proving the document itself was removed and not just
    // hidden.
    EXPECT_EQ(httpCall("GET", documentUrl(u"events/"_s + eventId + u"/requests/r2"_s), {}, asOwner).status,
              404);
    // Gives a late snapshot time to arrive; the row must not come back.
    pause(300ms);
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"r3"_s, u"r1"_s, submitted.id}));
    // The match cache was updated too and now holds only the three remaining request ids.
    EXPECT_EQ(QCoro::waitFor(matchCache.cachedEntry(eventId))->requestIds.size(), 3);

    viewModel->stopListening();
    // Waits until only the test holds the view model, so no pending task outlives the test.
    ASSERT_TRUE(waitUntil([&] { return viewModel.use_count() == 1; }));
}

// A deletion the database refuses (the DJ does not own the event) leaves the document and the
// row in place and only writes the log line.
TEST(WorkspaceEndToEnd, RefusedDeletionKeepsTheRowAndOnlyLogs) {
    TemporaryHome home;
    // No library cache is written, so the library starts empty.
    TestLibrary library(home.path(), std::nullopt);
    UserDefaultsActor savedChoices(library.defaults);
    MatchCacheActor matchCache(home.path() + u"/app/MatchCache"_s);
    AnsweringFilePanel panel;
    RequestFeed feed;
    // The event's owner is "the-dj", so the database refuses writes made with this stranger's
    // token.
    const std::string strangerToken = stack::unsignedIdToken(u"stranger-uid"_s).toStdString();
    FirestoreService stranger(std::make_shared<firestore::Client>(ownerSettings(strangerToken)), nullptr,
                              [] { return u"test-device"_s; });

    const QString eventId = u"WD"_s + QUuid::createUuid().toString(QUuid::Id128).left(4).toUpper();
    writeDocument(u"events/"_s + eventId, {{u"ownerUid"_s, QJsonObject{{u"stringValue"_s, u"the-dj"_s}}}});
    writeDocument(u"events/"_s + eventId + u"/requests/r1"_s,
                  requestFields(u"Alpha Storm"_s, u"Band"_s, 5, 1));

    EventDetailViewModel::Collaborators collaborators{.scanner = library.scanner,
                                                      .matchCache = matchCache,
                                                      .savedChoices = savedChoices,
                                                      .filePanel = panel,
                                                      .service = &stranger,
                                                      .requestStream = feed.source()};
    auto viewModel = EventDetailViewModel::create(
        Event{eventId, u"Not Mine"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt}, collaborators);
    viewModel->startListening();
    // The test feed delivers the request directly instead of reading it from the database.
    feed.send({request(u"r1"_s, u"Alpha Storm"_s, u"Band"_s, 5, eventId)});
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 1; }));
    // Lets cache writes from the initial match finish first, so none of their output lands in the
    // captured text.
    QCoro::waitFor(matchCache.waitForPendingWrites());

    testing::internal::CaptureStdout();
    QCoro::waitFor(viewModel->deleteRequest(u"r1"_s));
    const std::string output = testing::internal::GetCapturedStdout();
    // A match at position 0 means the output starts with the failure line.
    EXPECT_EQ(output.rfind("❌ Failed to delete request: ", 0), 0u) << output;
    // The database's own description may span lines; nothing but that one message is written.
    EXPECT_EQ(output.find("❌", 1), std::string::npos) << output;
    // No other line, such as one starting with "💾", may follow the refused deletion.
    EXPECT_EQ(output.find("💾"), std::string::npos) << output;
    EXPECT_EQ(viewModel->songMatches().size(), 1);
    EXPECT_EQ(viewModel->requests().size(), 1);
    // The document is still there, so the refusal left the database untouched.
    EXPECT_EQ(httpCall("GET", documentUrl(u"events/"_s + eventId + u"/requests/r1"_s), {}, asOwner).status,
              200);

    viewModel->stopListening();
    ASSERT_TRUE(waitUntil([&] { return viewModel.use_count() == 1; }));
}
