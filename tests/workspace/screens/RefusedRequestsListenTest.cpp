#include "platform/style/Banner.h"
#include "platform/style/ContentUnavailableView.h"
#include "tests/workspace/screens/ScriptedWorkspaceFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
using namespace std::chrono_literals;
namespace v1 = google::firestore::v1;

namespace {

const std::string denied = "Missing or insufficient permissions.";

struct RefusedRequestsListen : ScriptedWorkspaceFixture {
    // Answers the target with requests of the given ids (scores from 10 down), brought to a
    // consistent point.
    void accept(int target, const std::vector<std::string>& ids, std::int64_t readSeconds) {
        server.send(targetChange(v1::TargetChange::ADD, {target}));
        std::int64_t score = 10;
        for (const std::string& id : ids)
            server.send(documentChange(requestName(id), score--, {target}));
        server.send(targetChange(v1::TargetChange::CURRENT, {target}, "r" + std::to_string(readSeconds)));
        server.send(globalNoChange(readSeconds));
    }
    bool showsRows(qsizetype count) const {
        return fixture->viewModel->songMatches().size() == count && !fixture->viewModel->isMatching();
    }
    bool showsWord() const { return view->requestsBanner()->isVisible(); }
};

} // namespace

// A refused listen leaves the rows as they were, with the word that they cannot be loaded now;
// the listen is tried again, refused once more by a REMOVE with its cause, and the list the
// server then accepts replaces the rows and takes the word away.
TEST_F(RefusedRequestsListen, TheRowsStayWithAWordAndTheListenIsTriedAgain) {
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    accept(target, {"a", "b"}, 100);
    ASSERT_TRUE(waitUntil([&] { return showsRows(2); }));
    EXPECT_FALSE(showsWord());

    server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
    ASSERT_TRUE(waitUntil([&] { return showsWord(); }));
    EXPECT_EQ(view->requestsBanner()->message(), u"The requests cannot be loaded right now. Trying again…"_s);
    EXPECT_TRUE(showsRows(2));
    EXPECT_EQ(countText(), u"2 requests"_s);
    EXPECT_FALSE(view->isShowingEmptyState());

    const int retry = nextAddedTarget(server);
    ASSERT_GE(retry, 0) << "tried again";
    server.send(removeWithCause(retry, 7, denied));
    pause(200ms);
    EXPECT_TRUE(showsWord());
    EXPECT_TRUE(showsRows(2));

    const int accepted = nextAddedTarget(server);
    ASSERT_GE(accepted, 0) << "tried again after the second refusal";
    accept(accepted, {"c", "a", "b"}, 200);
    ASSERT_TRUE(waitUntil([&] { return showsRows(3); }));
    EXPECT_FALSE(showsWord());
    EXPECT_EQ(countText(), u"3 requests"_s);
}

// Refused before its first list, the event says that its requests are not loaded, never that it
// has none; the list the server accepts on a later try is shown.
TEST_F(RefusedRequestsListen, RefusedBeforeTheFirstListTheRequestsAreNotLoaded) {
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
    ASSERT_TRUE(waitUntil([&] { return view->isShowingNotLoaded(); }));
    EXPECT_TRUE(view->refusedState()->isVisible());
    EXPECT_EQ(view->refusedState()->title(), u"Requests Not Loaded Yet"_s);
    EXPECT_EQ(view->refusedState()->symbol(), u"exclamationmark.triangle"_s);
    EXPECT_EQ(view->refusedState()->description(),
              u"The event database refused to send them. Trying again…"_s);
    EXPECT_FALSE(view->isShowingEmptyState());
    EXPECT_FALSE(showsWord()) << "the page says it";
    EXPECT_EQ(countText(), QString());

    const int accepted = nextAddedTarget(server);
    ASSERT_GE(accepted, 0) << "tried again";
    accept(accepted, {"a"}, 100);
    ASSERT_TRUE(waitUntil([&] { return showsRows(1) && !view->isShowingNotLoaded(); }));
    EXPECT_EQ(countText(), u"1 requests"_s);
}
