#include "backend/FirestoreService.h"
#include "charts/ChartContentView.h"
#include "charts/ChartSavePanel.h"
#include "charts/TopSongsView.h"
#include "charts/TopSongsViewModel.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"
#include "tests/support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
namespace v1 = google::firestore::v1;

namespace {

class NoSavePanel final : public ChartSavePanel {
public:
    void open(const QString&, ExportFormat, Completion) override {}
};

// The chart screen's database listener as the service sees it: the targets its Listen stream adds
// and removes.
struct ChartListener : testing::Test {
    ScriptedListenServer server;
    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state;
    ChartLibrary library{std::nullopt};
    ChartServices services{*library.scanner, nullptr, std::make_shared<NoSavePanel>()};

    ChartListener() {
        stateFixture.firestoreEndpoint = QString::fromStdString(server.endpoint());
        state = stateFixture.makeState();
    }
    // The next request on the stream. The event loop runs meanwhile: the database client asks for
    // its token on the main thread before it sends.
    std::optional<v1::ListenRequest> nextRequest() {
        std::optional<v1::ListenRequest> request;
        waitUntil([&] { return (request = server.nextRequest(std::chrono::milliseconds(1))).has_value(); });
        return request;
    }
    // The next request on the stream, which must add a target on the collection; its id.
    int expectAddedTarget(const std::string& collection = "topSongs") {
        auto request = nextRequest();
        if (!request || !request->has_add_target()) {
            ADD_FAILURE() << "expected an added target";
            return -1;
        }
        const auto& from = request->add_target().query().structured_query().from();
        EXPECT_TRUE(from.size() == 1 && from[0].collection_id() == collection) << request->ShortDebugString();
        return request->add_target().target_id();
    }
    int expectRemovedTarget() {
        auto request = nextRequest();
        if (!request || request->target_change_case() != v1::ListenRequest::kRemoveTarget) {
            ADD_FAILURE() << "expected a removed target";
            return -1;
        }
        return request->remove_target();
    }
    // Brings the target to a consistent point holding the given chart documents.
    void deliver(int target, const std::vector<std::string>& ids, std::int64_t readSeconds) {
        server.send(targetChange(v1::TargetChange::ADD, {target}));
        for (const std::string& id : ids)
            server.send(documentChange("projects/" + stateFixture.projectId.toStdString() +
                                           "/databases/(default)/documents/topSongs/" + id,
                                       5, {target}));
        server.send(targetChange(v1::TargetChange::CURRENT, {target}, "r" + std::to_string(readSeconds)));
        server.send(globalNoChange(readSeconds));
    }
};

} // namespace

// Showing the screen again cancels its listener and starts a new one, keeping the old chart on screen
// until the new listener delivers; destroying the screen removes its listener. (Another listener of
// the program keeps the stream open, so each removal is a request of its own on it.)
TEST_F(ChartListener, RestartedWhenShownAgainAndRemovedWithTheScreen) {
    firestore::ListenerRegistration other =
        state->firestoreService().db()->addSnapshotListener(firestore::Query("events"), [](auto) {});
    const int kept = expectAddedTarget("events");
    server.send(targetChange(v1::TargetChange::ADD, {kept}));
    server.send(targetChange(v1::TargetChange::CURRENT, {kept}, "k"));
    server.send(globalNoChange(50));

    auto view = std::make_unique<TopSongsView>(*state, true, services);
    view->show();
    const int first = expectAddedTarget();
    deliver(first, {"a", "b"}, 100);
    ASSERT_TRUE(waitUntil([&] { return view->content().rows().size() == 2; }));

    view->hide();
    view->show();
    EXPECT_EQ(expectRemovedTarget(), first);
    const int second = expectAddedTarget();
    EXPECT_NE(second, first);
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(view->content().shown(), ChartContentView::Shown::list);
    EXPECT_EQ(view->viewModel().topSongs().size(), 2);
    EXPECT_FALSE(view->viewModel().isLoading());

    deliver(second, {"c"}, 200);
    ASSERT_TRUE(waitUntil([&] { return view->viewModel().topSongs().size() == 1; }));
    EXPECT_EQ(view->content().rows().size(), 1);

    view.reset();
    EXPECT_EQ(expectRemovedTarget(), second);
    EXPECT_EQ(server.streamsOpened(), 1);
}
