#include "tests/appstate/ScriptedEventsFixture.h"
#include "tests/support/StdoutCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
namespace v1 = google::firestore::v1;

namespace {

using EventsListBehindTheSelection = ScriptedEventsFixture;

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
