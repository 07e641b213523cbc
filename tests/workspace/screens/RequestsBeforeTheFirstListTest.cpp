#include "backend/FirestoreService.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "platform/style/ContentUnavailableView.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
namespace v1 = google::firestore::v1;

namespace {

// A workspace listening through the real database client to a scripted server that answers
// only when the test says so.
struct RequestsBeforeTheFirstList : testing::Test {
    ScriptedListenServer server;
    std::unique_ptr<FirestoreService> service;
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<EventDetailView> view;

    RequestsBeforeTheFirstList() {
        firestore::ClientSettings settings;
        settings.projectId = "demo-scripted";
        settings.endpoint = server.endpoint();
        settings.useTls = false;
        settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
        settings.tokenSource = [](firestore::TokenCallback callback) {
            postToMainThread([callback = std::move(callback)] { callback(std::string("tok")); });
        };
        service = std::make_unique<FirestoreService>(std::make_shared<firestore::Client>(std::move(settings)),
                                                     nullptr, [] { return u"device"_s; });
        fixture = std::make_unique<ScreenFixture>(test::event(u"K7P2XQ"_s), nullptr, service.get(), true);
        view = fixture->makeView();
        view->show();
    }
    ~RequestsBeforeTheFirstList() override {
        view.reset();
        fixture.reset();
    }

    QString countText() const { return view->header()->requestCountLabel()->text(); }
};

} // namespace

// Until the event's first list arrives the area and the header claim nothing: blank while
// the server is silent, "Requests Not Loaded Yet" once the database is known out of reach,
// never "No Requests Yet" or "0 requests"; an empty list, when it comes, shows both.
TEST_F(RequestsBeforeTheFirstList, TheEventIsNotCalledEmptyBeforeItsListArrives) {
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    pause(std::chrono::milliseconds(300));
    EXPECT_FALSE(view->isShowingEmptyState());
    EXPECT_FALSE(view->isShowingNotLoaded());
    EXPECT_EQ(countText(), QString());
    EXPECT_FALSE(view->header()->exportButton()->isEnabled());

    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "network down"));
    ASSERT_TRUE(waitUntil([&] { return view->isShowingNotLoaded(); }));
    EXPECT_FALSE(view->isShowingEmptyState());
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
