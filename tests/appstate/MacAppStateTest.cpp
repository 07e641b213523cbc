#include "appstate/MacAppState.h"

#include "appstate/SidebarItem.h"
#include "backend/FirestoreService.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"

#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

auth::User signInApple(auth::AuthClient& auth) {
    const QString subject = u"state-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    return run(auth.signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));
}

bool hasEvent(const MacAppState& state, const QString& id) {
    return std::any_of(state.myEvents().begin(), state.myEvents().end(),
                       [&](const Event& e) { return e.id == id; });
}

} // namespace

// "MacAppDeviceId": made once as an upper-case UUID, then returned unchanged, also when empty.
TEST(MacAppState, DeviceIdStableAcrossRestarts) {
    AuthFixture f;
    StateFixture st(f.auth);
    QString first;
    {
        const auto state = st.makeState();
        first = state->deviceId();
    }
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_EQ(st.defaults->string(u"MacAppDeviceId"_s), first);
    EXPECT_EQ(st.makeState()->deviceId(), first) << "the next start reads the stored id";
    {
        // The store is a file: a fresh reader of it is a new start of the program.
        st.defaults->waitForPendingWrites();
        settings::UserDefaults reread(st.defaults->filePath());
        EXPECT_EQ(reread.string(u"MacAppDeviceId"_s), first);
    }

    st.defaults->setString(u"MacAppDeviceId"_s, QString());
    EXPECT_EQ(st.makeState()->deviceId(), QString()) << "a stored empty text is kept";
}

// Initial values; no user at start means no events task until a user is reported.
TEST(MacAppState, InitialStateAndNoUserListener) {
    AuthFixture f;
    StateFixture st(f.auth);
    const auto state = st.makeState();
    EXPECT_EQ(state->sidebarSelection(), SidebarItem::allEvents());
    EXPECT_FALSE(state->isSignedIn());
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(state->errorMessage());

    StdoutCapture out;
    state->startEventsListener();
    EXPECT_EQ(state->errorMessage(), u"Authentication required. Please sign in again."_s);
    EXPECT_TRUE(out.text().contains(u"⚠️ Cannot start event listener: No authenticated user\n"_s));
}

// The four lines of an authentication report, for no user and for an anonymous one.
TEST(MacAppState, AuthReportLines) {
    AuthFixture f;
    StateFixture st(f.auth);
    const auto state = st.makeState();
    StdoutCapture out;
    state->handleAuthStateChange(std::nullopt);
    const auth::User anonymous{u"anon-uid"_s, true, {}};
    state->handleAuthStateChange(anonymous);
    const QString log = out.text();
    EXPECT_TRUE(log.contains(u"🔐 [MacAppState] Auth state changed:\n   UID: nil\n   Is Anonymous: true\n"
                             u"   Is Signed In: false\n"_s));
    EXPECT_TRUE(log.contains(u"🔐 [MacAppState] Auth state changed:\n   UID: anon-uid\n   Is Anonymous: true\n"
                             u"   Is Signed In: false\n"_s));
    EXPECT_EQ(state->currentUser(), anonymous);
}

// An anonymous DJ cannot create events: the 401 sentence behind the action's prefix.
TEST(MacAppState, AnonymousCreateEventFails) {
    AuthFixture f;
    run(f.auth->signInAnonymously());
    StateFixture st(f.auth);
    const auto state = st.makeState();
    state->setErrorMessage(u"old"_s);
    StdoutCapture out;
    run(state->createEvent(u"Wedding party"_s, true, u"Wedding"_s));
    EXPECT_EQ(state->errorMessage(), u"Failed to create event: An error occurred: Authentication required. "
                                     u"Please sign in with Apple to create events."_s);
    EXPECT_FALSE(state->isLoading());
    EXPECT_TRUE(out.text().contains(u"❌ Error creating event: "_s));
    EXPECT_EQ(state->sidebarSelection(), SidebarItem::allEvents());
}

// Creating selects the event; deleting the selected one moves to all events at once;
// an event shown from the sidebar and deleted in the database moves there when the list
// arrives without it, with the warning line.
TEST(MacAppState, CreateAndDeleteMoveTheSelection) {
    AuthFixture f;
    signInApple(*f.auth);
    StateFixture st(f.auth);
    const auto state = st.makeState();
    ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); }));
    pause(std::chrono::milliseconds(800)); // the first (empty) list

    StdoutCapture out;
    run(state->createEvent(u"  Spring Dance "_s, false, std::nullopt));
    ASSERT_TRUE(state->selectedEvent());
    const Event first = *state->selectedEvent();
    EXPECT_EQ(first.name, u"  Spring Dance "_s) << "the name is not trimmed";
    EXPECT_EQ(state->sidebarSelection(), SidebarItem::event(first.id));
    ASSERT_TRUE(waitUntil([&] { return hasEvent(*state, first.id); }));

    run(state->deleteEvent(first));
    EXPECT_EQ(state->sidebarSelection(), SidebarItem::allEvents()) << "at once, before the list changes";
    EXPECT_FALSE(state->selectedEvent());
    ASSERT_TRUE(waitUntil([&] { return !hasEvent(*state, first.id); }));

    run(state->createEvent(u"Gala"_s, true, u"Corporate Event"_s));
    const Event second = *state->selectedEvent();
    ASSERT_TRUE(waitUntil([&] { return hasEvent(*state, second.id); }));
    // Shown through the sidebar only: selectedEvent names no event.
    state->setSelectedEvent(std::nullopt);
    // The listener may see the deletion before the commit returns, so only the end state is pinned.
    run(state->firestoreService().deleteEvent(second.id));
    ASSERT_TRUE(waitUntil([&] { return state->sidebarSelection() == SidebarItem::allEvents(); }));
    EXPECT_FALSE(hasEvent(*state, second.id));

    const QString log = out.text();
    EXPECT_TRUE(log.contains(u"✅ Created event:   Spring Dance  (cleanOnly: false, eventType: none)\n"_s));
    EXPECT_TRUE(log.contains(u"✅ Created event: Gala (cleanOnly: true, eventType: Corporate Event)\n"_s));
    EXPECT_TRUE(log.contains(u"✅ Deleted event:   Spring Dance \n"_s));
    // A list from before the creation may also arrive while the new event is selected.
    EXPECT_GE(log.count(u"⚠️ Selected event was deleted, navigating to All Events\n"_s), 1);
}

// A failed deletion replaces the message; a report without a user empties the list but
// keeps the selection.
TEST(MacAppState, FailedDeleteAndSignOutReport) {
    AuthFixture f;
    signInApple(*f.auth);
    StateFixture st(f.auth);
    const auto state = st.makeState();
    ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); }));
    state->setErrorMessage(u"earlier"_s);
    run(state->deleteEvent(
        Event{u"NOPE00"_s, u"Ghost"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt}));
    ASSERT_TRUE(state->errorMessage());
    EXPECT_TRUE(state->errorMessage()->startsWith(u"Failed to delete event: "_s))
        << state->errorMessage()->toStdString();
    EXPECT_FALSE(state->isLoading());

    state->setSidebarSelection(SidebarItem::top100My());
    f.auth->signOut();
    ASSERT_TRUE(waitUntil([&] { return !state->currentUser(); }));
    EXPECT_TRUE(state->myEvents().isEmpty());
    EXPECT_FALSE(state->selectedEvent());
    EXPECT_EQ(state->sidebarSelection(), SidebarItem::top100My());
    // The database client's listener removal settles before the client goes away.
    pause(std::chrono::milliseconds(500));
}

// Navigation targets: equal by case and event id; hashing follows equality.
TEST(SidebarItem, EqualityAndHash) {
    const struct {
        SidebarItem a, b;
        bool equal;
    } cases[] = {
        {SidebarItem::allEvents(), SidebarItem(), true},
        {SidebarItem::event(u"ABC123"_s), SidebarItem::event(u"ABC123"_s), true},
        {SidebarItem::event(u"ABC123"_s), SidebarItem::event(u"XYZ789"_s), false},
        {SidebarItem::top100Global(), SidebarItem::top100My(), false},
        {SidebarItem::moreCharts(), SidebarItem::settings(), false},
        {SidebarItem::event(QString()), SidebarItem::allEvents(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
    EXPECT_NE(qHash(SidebarItem::event(u"A"_s)), qHash(SidebarItem::event(u"B"_s)));
}
