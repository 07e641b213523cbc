#include "app/CreateEventSheet.h"
#include "app/DetailView.h"
#include "app/MainWindowView.h"
#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/PlaylistImportViewModel.h"
#include "platform/style/BusyButton.h"
#include "preferences/AccountDeletion.h"
#include "preferences/AccountPreferences.h"
#include "preferences/PageAlert.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/sources/support/MusicStandIn.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventHeaderView.h"
#include "workspace/ImportTracksMenu.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

QString documentsBase() {
    return u"http://"_s + devstack::firestoreHost() + u"/v1/projects/"_s + devstack::projectId() +
           u"/databases/(default)/documents"_s;
}

// Guests' requests already in the event, written in one commit.
void addRequests(const QString& eventId, int count) {
    QJsonArray writes;
    const QString prefix = u"projects/"_s + devstack::projectId() +
                           u"/databases/(default)/documents/events/"_s + eventId + u"/requests/guest-"_s;
    for (int i = 0; i < count; ++i) {
        const QJsonObject fields{{u"title"_s, QJsonObject{{u"stringValue"_s, u"Guest Song %1"_s.arg(i)}}},
                                 {u"artist"_s, QJsonObject{{u"stringValue"_s, u"The Guests"_s}}},
                                 {u"score"_s, QJsonObject{{u"integerValue"_s, QString::number(i)}}}};
        writes.append(QJsonObject{{u"update"_s, QJsonObject{{u"name"_s, QString(prefix + QString::number(i))},
                                                            {u"fields"_s, fields}}}});
    }
    const HttpResponse response =
        httpCall("POST", QUrl(documentsBase() + u":commit"_s),
                 QJsonDocument(QJsonObject{{u"writes"_s, writes}}).toJson(), devstack::asOwner);
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

// The requests the event's document holds, read as the database's owner.
int requestCount(const QString& eventId) {
    const HttpResponse response =
        httpCall("GET", QUrl(documentsBase() + u"/events/"_s + eventId + u"/requests?pageSize=1000"_s), {},
                 devstack::asOwner);
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    return static_cast<int>(response.json().object().value(u"documents"_s).toArray().size());
}

bool eventExists(const QString& eventId) {
    return httpCall("GET", QUrl(documentsBase() + u"/events/"_s + eventId), {}, devstack::asOwner).status ==
           200;
}

// The events whose owner is the user.
int eventsOwnedBy(const QString& uid) {
    const QJsonObject filter{{u"field"_s, QJsonObject{{u"fieldPath"_s, u"ownerUid"_s}}},
                             {u"op"_s, u"EQUAL"_s},
                             {u"value"_s, QJsonObject{{u"stringValue"_s, uid}}}};
    const QJsonObject query{
        {u"structuredQuery"_s,
         QJsonObject{{u"from"_s, QJsonArray{QJsonObject{{u"collectionId"_s, u"events"_s}}}},
                     {u"where"_s, QJsonObject{{u"fieldFilter"_s, filter}}}}}};
    const HttpResponse response = httpCall("POST", QUrl(documentsBase() + u":runQuery"_s),
                                           QJsonDocument(query).toJson(), devstack::asOwner);
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    int count = 0;
    for (const QJsonValue& row : response.json().array())
        count += row.toObject().contains(u"document"_s) ? 1 : 0;
    return count;
}

// One of the DJ's machines: a home, an authentication client, the application state, the
// Apple sign-in object, the screens, the main window and the account deletion of its own,
// signed in with the DJ's Apple ID on the test stack, with its callable stand-in.
struct Machine {
    Machine(const QString& appleSubject, const PlaylistSources* sources)
        : shell(ShellFixture::Options{devstack::functionsHost(), sources}) {
        // No first-run setup in front of the window.
        shell.addMusicFolder();
        run(shell.authFixture.auth->signIn({devstack::unsignedAppleIdToken(appleSubject, {}), {}}));
        EXPECT_TRUE(waitUntil([this] { return shell.state->isSignedIn(); }));
        deletion = std::make_unique<AccountDeletion>(
            AccountDeletion::Services{*shell.authFixture.auth, *shell.appleAuth,
                                      [this] { return shell.state->firestoreService().db(); }});
        window = std::make_unique<MainWindowView>(MainWindowView::Dependencies{
            *shell.state, *shell.appleAuth, *shell.preferences, *shell.scanner, shell.subsystems->screens,
            QUrl(u"https://velmor.example"_s), applicationWindows()});
        window->resize(1100, 700);
        window->show();
    }

    QString uid() const { return shell.state->currentUser() ? shell.state->currentUser()->uid : QString(); }
    EventDetailView* workspace() const {
        SignedInLayout* layout = window->signedInLayout();
        return layout ? qobject_cast<EventDetailView*>(layout->detail()->content()) : nullptr;
    }
    bool lists(const QString& eventId) const {
        const QList<Event>& events = shell.state->myEvents();
        return std::any_of(events.begin(), events.end(), [&](const Event& e) { return e.id == eventId; });
    }
    void open(const QString& eventId) {
        ASSERT_TRUE(waitUntil([&] { return lists(eventId); }, 20s));
        shell.state->setSidebarSelection(SidebarItem::event(eventId));
        ASSERT_TRUE(waitUntil([&] { return workspace() && workspace()->event().id == eventId; }, 20s));
    }
    // Preferences ▸ Account ▸ Delete Account ▸ Delete.
    void startDeletion(AccountPreferences& page) {
        page.show();
        ASSERT_TRUE(page.deleteButton());
        page.deleteButton()->click();
        ASSERT_TRUE(page.deleteConfirmation());
        QPushButton* confirm = page.deleteConfirmation()->findChild<QPushButton*>(u"confirmDelete"_s);
        ASSERT_TRUE(confirm);
        confirm->click();
    }
    // The same, and the deletion's end.
    void deleteAccount(AccountPreferences& page) {
        startDeletion(page);
        ASSERT_TRUE(waitUntil([&] { return !deletion->isDeleting(); }, 120s));
    }

    ShellFixture shell;
    std::unique_ptr<AccountDeletion> deletion;
    std::unique_ptr<MainWindowView> window;
};

QString newSubject() {
    return u"two-machines-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The DJ's account, deleted on machine A; machine B, signed in as the same DJ and still
// showing "Signed In", does not know yet.
struct DeletedElsewhere {
    DeletedElsewhere() {
        EXPECT_FALSE(uid.isEmpty());
        AccountPreferences page(*a.shell.appleAuth, *a.shell.authFixture.auth, *a.deletion);
        a.deleteAccount(page);
        EXPECT_FALSE(a.deletion->deleteError());
        EXPECT_TRUE(b.shell.state->isSignedIn());
    }
    // What B's sign-in screen says once B is signed out; nothing while B is not.
    std::optional<QString> signOutSentence() {
        if (!waitUntil([&] { return b.window->signInScreen() != nullptr; }, 20s))
            return std::nullopt;
        QApplication::processEvents();
        return b.window->signInScreen()->errorMessage();
    }

    QString subject = newSubject();
    Machine b{subject, nullptr};
    Machine a{subject, nullptr};
    QString uid = b.uid();
};

} // namespace

// The DJ deletes the account on one machine while the other imports a long playlist into an
// event both have open: the other machine's import stops as soon as the event leaves its list,
// and the event goes with every request, also the one that machine had on its way then.
TEST(OneAccountTwoMachines, DeletionWhileTheOtherImportsLeavesNoRequest) {
    MusicStandIn standIn;
    QNetworkAccessManager network;
    PlaylistSources sources{network, standIn.config()};
    const QString subject = newSubject();
    Machine b(subject, &sources);
    Machine a(subject, nullptr);
    ASSERT_FALSE(b.uid().isEmpty());
    ASSERT_EQ(a.uid(), b.uid()) << "one account";

    run(b.shell.state->createEvent(u"Both Machines"_s, false, std::nullopt));
    ASSERT_TRUE(b.shell.state->selectedEvent());
    const QString eventId = b.shell.state->selectedEvent()->id;
    addRequests(eventId, 200);
    b.open(eventId);
    a.open(eventId);

    EventHeaderView* header = b.workspace()->header();
    header->importMenu()->entry(ImportTracksMenu::Sheet::appleMusic)->trigger();
    QPointer<AddTracksFromAppleMusicSheet> sheet =
        qobject_cast<AddTracksFromAppleMusicSheet*>(header->importMenu()->presentedSheet());
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->linkField(), appleMusicLink(2000));
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 30s));
    sheet->importButton()->click();
    // Some seconds into the import.
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->model().importProgress() >= 6; }, 30s));

    AccountPreferences page(*a.shell.appleAuth, *a.shell.authFixture.auth, *a.deletion);
    a.startDeletion(page);
    // The event leaves the other machine's screen, and its import with it, while the deletion
    // is still at it: the event is taken out of the DJ's lists before its requests go.
    EXPECT_TRUE(waitUntil([&] { return !sheet && !b.lists(eventId); }, 20s));
    EXPECT_TRUE(a.deletion->isDeleting());
    EXPECT_TRUE(eventExists(eventId));
    ASSERT_TRUE(waitUntil([&] { return !a.deletion->isDeleting(); }, 120s));
    EXPECT_FALSE(a.deletion->deleteError()) << a.deletion->deleteError()->toStdString();
    // Whatever the other machine still had on its way has landed by now.
    pause(3s);
    EXPECT_FALSE(eventExists(eventId));
    EXPECT_EQ(requestCount(eventId), 0) << "requests left under the deleted event";
}

// After the account was deleted on one machine, the other, still showing "Signed In", creates a
// blank event: the service's answer that the account is gone signs it out with the reason first,
// and no event of the deleted account is written.
TEST(OneAccountTwoMachines, BlankEventAfterTheDeletionElsewhereSignsOut) {
    DeletedElsewhere f;
    Machine& b = f.b;

    // New Event ▸ Blank Event.
    b.shell.state->setShowCreateEvent(true);
    ASSERT_TRUE(waitUntil([&] { return b.window->signedInLayout()->createEventSheet(); }));
    auto* sheet = qobject_cast<CreateEventSheet*>(b.window->signedInLayout()->createEventSheet());
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->nameField(), u"After the Deletion"_s);
    sheet->createButton()->click();

    // The emulator answers the renewal of a deleted account's token as one of a revoked session.
    EXPECT_EQ(f.signOutSentence(), u"Signed out: Your session has expired. Please sign in again."_s);
    EXPECT_FALSE(b.shell.state->isSignedIn());
    EXPECT_EQ(eventsOwnedBy(f.uid), 0) << "an event written for the deleted account";
}

// Delete Account on the other machine after the account was deleted on the first: an account
// the service no longer has is a finished deletion: what the data steps find is removed, no
// error is shown, and the DJ is signed out with a plain sentence.
TEST(OneAccountTwoMachines, DeletingAnAccountDeletedElsewhereFinishesIt) {
    DeletedElsewhere f;
    Machine& b = f.b;
    // What B wrote meanwhile with the token it still held.
    const QString leftId = u"LFT"_s + QUuid::createUuid().toString(QUuid::Id128).left(3).toUpper();
    devstack::writeDocument(u"events/"_s + leftId,
                            {{u"ownerUid"_s, QJsonObject{{u"stringValue"_s, f.uid}}},
                             {u"name"_s, QJsonObject{{u"stringValue"_s, u"Meanwhile"_s}}}});
    addRequests(leftId, 2);

    StdoutCapture capture;
    AccountPreferences page(*b.shell.appleAuth, *b.shell.authFixture.auth, *b.deletion);
    b.deleteAccount(page);
    const QString log = capture.text();

    EXPECT_FALSE(b.deletion->deleteError()) << b.deletion->deleteError()->toStdString();
    EXPECT_FALSE(page.errorAlert());
    EXPECT_TRUE(log.contains(u"✅ Account deleted successfully"_s)) << log.toStdString();
    EXPECT_FALSE(eventExists(leftId));
    EXPECT_EQ(requestCount(leftId), 0);
    EXPECT_EQ(f.signOutSentence(), u"Signed out: Your account has been deleted."_s);
    ASSERT_TRUE(waitUntil([&] { return b.shell.authFixture.auth->currentUser().has_value(); }));
    EXPECT_NE(b.shell.authFixture.auth->currentUser()->uid, f.uid);
    EXPECT_TRUE(b.shell.authFixture.auth->currentUser()->isAnonymous);
}
