#include "appstate/MacAppState.h"
#include "appstate/SidebarItem.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/StdoutCapture.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
namespace v1 = google::firestore::v1;

namespace {

// The DJ's events as the database's listen stream brings them, played by a scripted server.
struct EventsListBehindTheSelection : testing::Test {
    ScriptedListenServer server;
    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state;
    QString uid;

    EventsListBehindTheSelection() {
        stateFixture.firestoreEndpoint = QString::fromStdString(server.endpoint());
        state = stateFixture.makeState();
        const QString subject = u"listed-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        uid = run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}})).uid;
    }
    std::string documentName(const QString& id) const {
        return "projects/" + stateFixture.projectId.toStdString() + "/databases/(default)/documents/events/" +
               id.toStdString();
    }
    v1::ListenResponse ownedEvent(int target, const QString& id) const {
        v1::ListenResponse response;
        auto* document = response.mutable_document_change()->mutable_document();
        document->set_name(documentName(id));
        (*document->mutable_fields())["name"].set_string_value("Fresh Night");
        (*document->mutable_fields())["ownerUid"].set_string_value(uid.toStdString());
        document->mutable_update_time()->set_seconds(1700000000);
        response.mutable_document_change()->add_target_ids(target);
        return response;
    }
    bool selects(const QString& id) const { return state->sidebarSelection() == SidebarItem::event(id); }
};

} // namespace

// An event just created and selected is not taken for deleted by a list of the DJ's events that
// was on its way before it existed; once a list has held it, a list without it is its deletion.
TEST_F(EventsListBehindTheSelection, ANewEventIsDeletedOnlyOnceAListHasHeldIt) {
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    const Event fresh{u"FRESH1"_s, u"Fresh Night"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt};
    state->selectEvent(fresh);

    StdoutCapture log;
    server.send(targetChange(v1::TargetChange::ADD, {target}));
    server.send(targetChange(v1::TargetChange::CURRENT, {target}, "r1"));
    server.send(globalNoChange(100));
    ASSERT_TRUE(waitUntil([&] { return log.peek().contains(u"✅ Loaded 0 events"_s); }));
    pause(std::chrono::milliseconds(100));
    EXPECT_TRUE(selects(fresh.id)) << "a list from before the event does not take it away";
    EXPECT_FALSE(log.text().contains(u"Selected event was deleted"_s));

    server.send(ownedEvent(target, fresh.id));
    server.send(globalNoChange(101));
    ASSERT_TRUE(waitUntil([&] { return state->myEvents().size() == 1; }));
    EXPECT_TRUE(selects(fresh.id));

    server.send(documentDelete(documentName(fresh.id), {target}));
    server.send(globalNoChange(102));
    ASSERT_TRUE(waitUntil([&] { return state->myEvents().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return state->sidebarSelection() == SidebarItem::allEvents(); }));
    EXPECT_FALSE(state->selectedEvent());
}
