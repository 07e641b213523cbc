#include "platform/style/ContentUnavailableView.h"
#include "platform/style/LoadingPage.h"
#include "tests/workspace/screens/ScriptedWorkspaceFixture.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
namespace v1 = google::firestore::v1;

namespace {

using RequestsBeforeTheFirstList = ScriptedWorkspaceFixture;

} // namespace

// Until the event's first list arrives the area and the header claim nothing: "Loading
// requests…" from the start while the server is silent, "Requests Not Loaded Yet" once the
// database is known out of reach, never "No Requests Yet" or "0 requests"; an empty list,
// when it comes, shows both.
TEST_F(RequestsBeforeTheFirstList, TheEventIsNotCalledEmptyBeforeItsListArrives) {
    EXPECT_TRUE(view->isShowingLoading()) << "from the start";
    EXPECT_TRUE(view->loadingState()->isVisible());
    EXPECT_EQ(view->loadingState()->label()->text(), u"Loading requests…"_s);
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    pause(std::chrono::milliseconds(300));
    EXPECT_TRUE(view->isShowingLoading());
    EXPECT_FALSE(view->isShowingEmptyState());
    EXPECT_FALSE(view->isShowingNotLoaded());
    EXPECT_EQ(countText(), QString());
    EXPECT_FALSE(view->header()->exportButton()->isEnabled());

    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "network down"));
    ASSERT_TRUE(waitUntil([&] { return view->isShowingNotLoaded(); }));
    EXPECT_FALSE(view->isShowingEmptyState());
    EXPECT_FALSE(view->isShowingLoading());
    EXPECT_EQ(view->notLoadedState()->title(), u"Requests Not Loaded Yet"_s);
    EXPECT_EQ(view->notLoadedState()->symbol(), u"wifi.slash"_s);
    EXPECT_EQ(countText(), QString());

    const int again = nextAddedTarget(server);
    ASSERT_GE(again, 0);
    server.send(targetChange(v1::TargetChange::ADD, {again}));
    server.send(targetChange(v1::TargetChange::CURRENT, {again}, "token-1"));
    server.send(globalNoChange(100));
    ASSERT_TRUE(waitUntil([&] { return view->isShowingEmptyState(); }));
    EXPECT_EQ(view->emptyState()->title(), u"No Requests Yet"_s);
    EXPECT_EQ(countText(), u"0 requests"_s);
}
