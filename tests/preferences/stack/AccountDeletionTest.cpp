#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "platform/errors/DomainError.h"
#include "preferences/AccountPreferences.h"
#include "preferences/DocumentRemoval.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/preferences/stack/DeletionFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// An event of the owner with a top-level request and two of its own.
void eventWithRequests(DeletionFixture& f, const std::string& id, const std::string& ownerField,
                       const QString& owner) {
    f.put("events/" + id, {{ownerField, text(owner)}, {"name", "Party " + id}, {"cleanOnly", false}});
    f.put("requests/top-" + id, {{"eventId", id}, {"title", "Top"}});
    f.put("events/" + id + "/requests/a", {{"title", "First"}});
    f.put("events/" + id + "/requests/b", {{"title", "Second"}});
}

// Whether the documents are all there (or all gone).
testing::AssertionResult allInState(DeletionFixture& f, const std::vector<std::string>& paths, bool present) {
    for (const std::string& path : paths) {
        if (f.exists(path) != present)
            return testing::AssertionFailure() << path << (present ? " is gone" : " is still there");
    }
    return testing::AssertionSuccess();
}

// Whether the three requests of an event are (all) there.
testing::AssertionResult requestsState(DeletionFixture& f, const std::string& id, bool present) {
    return allInState(
        f, {"requests/top-" + id, "events/" + id + "/requests/a", "events/" + id + "/requests/b"}, present);
}

// Whether an event and all three of its requests are (all) there.
testing::AssertionResult eventState(DeletionFixture& f, const std::string& id, bool present) {
    if (testing::AssertionResult event = allInState(f, {"events/" + id}, present); !event)
        return event;
    return requestsState(f, id, present);
}

// The events the DJ's list shows: those the DJ owns.
std::set<std::string> listedEvents(DeletionFixture& f) {
    const auto listed =
        run(runQueryOnce(f.db, firestore::Query("events").whereEqual("ownerUid", text(f.uid))));
    std::set<std::string> ids;
    if (!listed)
        ADD_FAILURE() << listed.error().message;
    else
        for (const firestore::DocumentSnapshot& event : listed.value().documents)
            ids.insert(event.id);
    return ids;
}

} // namespace

// The deletion removes the DJ's events, soft-deleted ones included, with their requests of
// both kinds, the "users" document and the user; another DJ's data stays as it was.
TEST(AccountDeletion, RemovesEverythingOfTheDjAndNothingElse) {
    DeletionFixture f;
    const QString other = u"other-dj"_s;
    eventWithRequests(f, "OWNED1", "ownerUid", f.uid);
    eventWithRequests(f, "OWNED2", "ownerUid", f.uid);
    f.put("events/EMPTY1", {{"ownerUid", text(f.uid)}, {"name", "No requests"}});
    // Soft-deleted through the program's own soft deletion, which keeps the former owner.
    eventWithRequests(f, "GONE11", "ownerUid", f.uid);
    FirestoreService service(f.db, f.auth, [] { return u"device"_s; });
    run(service.deleteEvent(u"GONE11"_s));
    ASSERT_FALSE(readDocument(*f.owner, "events/GONE11").data.contains("ownerUid"));
    // An event both queries return: it is removed once, not refused the second time.
    eventWithRequests(f, "BOTH11", "ownerUid", f.uid);
    f.put("events/BOTH11", {{"ownerUid", text(f.uid)}, {FirestoreService::formerOwnerField, text(f.uid)}});
    f.put("users/" + text(f.uid), {{"name", "DJ"}});
    eventWithRequests(f, "OTHER1", "ownerUid", other);
    eventWithRequests(f, "OTHER2", FirestoreService::formerOwnerField, other);
    f.put("users/" + text(other), {{"name", "Other"}});
    ASSERT_TRUE(f.userExists(f.idToken));

    StdoutCapture capture;
    run(f.deletion->deleteAccount());
    const std::string log = capture.text().toStdString();

    EXPECT_NE(log.find("✅ Account deleted successfully"), std::string::npos) << log;
    EXPECT_FALSE(f.deletion->isDeleting());
    EXPECT_FALSE(f.deletion->deleteError());
    for (const char* id : {"OWNED1", "OWNED2", "GONE11", "BOTH11"})
        EXPECT_TRUE(eventState(f, id, false)) << id;
    EXPECT_FALSE(f.exists("events/EMPTY1"));
    EXPECT_FALSE(f.exists("users/" + text(f.uid)));
    EXPECT_FALSE(f.userExists(f.idToken));
    EXPECT_TRUE(eventState(f, "OTHER1", true));
    EXPECT_TRUE(eventState(f, "OTHER2", true));
    EXPECT_TRUE(f.exists("users/" + text(other)));
    // Signed out, then in again anonymously: not the deleted user any more.
    ASSERT_TRUE(waitUntil([&] { return f.auth->currentUser().has_value(); }));
    EXPECT_NE(f.auth->currentUser()->uid, f.uid);
    EXPECT_TRUE(f.auth->currentUser()->isAnonymous);
}

// A document that is already gone counts as deleted, though the rules refuse its delete;
// a refused delete of a document that is there still fails, and the document stays.
TEST(AccountDeletion, DocumentAlreadyGoneCountsAsDeleted) {
    DeletionFixture f;
    eventWithRequests(f, "OTHER1", "ownerUid", u"other-dj"_s);
    ASSERT_FALSE(run(commitOnce(f.db, firestore::Write::remove("events/NOTHERE"))));
    EXPECT_NO_THROW(run(removeDocument(f.db, "events/NOTHERE")));
    try {
        run(removeDocument(f.db, "events/OTHER1"));
        ADD_FAILURE() << "another DJ's event was deleted";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), 7) << error.localizedDescription().toStdString(); // permission denied
    }
    EXPECT_TRUE(eventState(f, "OTHER1", true));
}

// Without a current user of the authentication service nothing happens at all.
TEST(AccountDeletion, WithoutAUserDoesNothing) {
    DeletionFixture f;
    eventWithRequests(f, "KEEP11", "ownerUid", f.uid);
    f.auth->signOut();
    StdoutCapture capture;
    QSignalSpy deleting(f.deletion.get(), &AccountDeletion::isDeletingChanged);
    run(f.deletion->deleteAccount());
    EXPECT_EQ(capture.text().toStdString(), "");
    EXPECT_EQ(deleting.size(), 0);
    EXPECT_TRUE(eventState(f, "KEEP11", true));
}

// A failure in the requests of the third of five events stops there: events one to three
// are out of the DJ's list, one and two without their requests, the third without those before
// the failing one; the rest stays, the user stays signed in, and the page shows the "Error"
// alert. The next deletion finds the events reached and finishes them.
TEST(AccountDeletion, FailureInTheThirdOfFiveEventsStopsAndTellsTheDj) {
    DeletionFixture f;
    // Rules of this project only: everything may be deleted but one request, as when the
    // service refuses a deletion half-way.
    setRules(f.projectId, uR"(rules_version = '2';
service cloud.firestore {
  match /databases/{database}/documents {
    match /{path=**} { allow read: if request.auth != null; }
    match /events/{eventId} { allow update, delete: if request.auth != null; }
    match /events/{eventId}/requests/{requestId} {
      allow delete: if request.auth != null && resource.data.get('stuck', false) != true;
    }
    match /requests/{requestId} { allow delete: if request.auth != null; }
    match /users/{uid} { allow delete: if request.auth != null; }
  }
})"_s);
    for (const char* id : {"EVENT1", "EVENT2", "EVENT3", "EVENT4", "EVENT5"})
        eventWithRequests(f, id, "ownerUid", f.uid);
    f.put("events/EVENT3/requests/b", {{"title", "Second"}, {"stuck", true}});
    f.put("users/" + text(f.uid), {{"name", "DJ"}});

    auto first = std::make_unique<AccountPreferences>(*f.appleAuth, *f.auth, *f.deletion);
    first->show();
    ASSERT_TRUE(first->deleteButton());
    first->deleteButton()->click();
    ASSERT_TRUE(first->deleteConfirmation());
    QPushButton* remove = first->deleteConfirmation()->findChild<QPushButton*>(u"confirmDelete"_s);
    ASSERT_TRUE(remove);
    StdoutCapture capture;
    remove->click();
    EXPECT_TRUE(f.deletion->isDeleting());
    EXPECT_FALSE(first->deleteButton()->isEnabled());
    // A page built while the deletion runs shows it running; the page that started it may
    // close: the deletion goes on and reports to the page that is there.
    AccountPreferences page(*f.appleAuth, *f.auth, *f.deletion);
    page.show();
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return !f.deletion->isDeleting(); }, 30s));
    const std::string log = capture.text().toStdString();

    EXPECT_EQ(listedEvents(f), std::set<std::string>({"EVENT4", "EVENT5"}));
    EXPECT_TRUE(requestsState(f, "EVENT1", false));
    EXPECT_TRUE(requestsState(f, "EVENT2", false));
    EXPECT_FALSE(f.exists("requests/top-EVENT3"));
    EXPECT_FALSE(f.exists("events/EVENT3/requests/a"));
    EXPECT_TRUE(f.exists("events/EVENT3/requests/b"));
    EXPECT_TRUE(eventState(f, "EVENT4", true));
    EXPECT_TRUE(eventState(f, "EVENT5", true));
    EXPECT_TRUE(f.exists("users/" + text(f.uid)));
    EXPECT_TRUE(f.userExists(f.idToken));
    ASSERT_TRUE(f.auth->currentUser());
    EXPECT_EQ(f.auth->currentUser()->uid, f.uid);

    EXPECT_NE(log.find("❌ Failed to delete account: FirestoreErrorDomain 7: "), std::string::npos) << log;
    EXPECT_EQ(log.find("✅ Account deleted successfully"), std::string::npos) << log;
    ASSERT_TRUE(f.deletion->deleteError());
    EXPECT_TRUE(f.deletion->deleteError()->startsWith(u"Failed to delete account: "_s));
    ASSERT_TRUE(page.errorAlert());
    EXPECT_TRUE(page.errorAlert()->isVisible());
    EXPECT_EQ(page.errorAlert()->windowTitle(), u"Error"_s);
    EXPECT_EQ(page.errorAlert()->informativeText(), *f.deletion->deleteError());
    EXPECT_TRUE(page.deleteButton()->isEnabled());

    // "OK" clears the message; every page's alert goes with it.
    page.errorAlert()->okButton()->click();
    EXPECT_FALSE(f.deletion->deleteError());
    EXPECT_TRUE(waitUntil([&] { return !page.errorAlert(); }));

    // Once the service takes the deletion again, the next one finds the events reached by
    // their former owner.
    setRules(f.projectId, devstackRules());
    run(f.deletion->deleteAccount());
    EXPECT_FALSE(f.deletion->deleteError()) << f.deletion->deleteError()->toStdString();
    for (const char* id : {"EVENT1", "EVENT2", "EVENT3", "EVENT4", "EVENT5"})
        EXPECT_TRUE(eventState(f, id, false)) << id;
    EXPECT_FALSE(f.userExists(f.idToken));
}
