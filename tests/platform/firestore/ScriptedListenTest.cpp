#include "platform/firestore/Client.h"
#include "tests/platform/firestore/ScriptedListenFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace velmor::test::script;
using namespace std::chrono_literals;
namespace v1 = google::firestore::v1;

namespace {

class ScriptedListen : public ScriptedListenFixture {
protected:
    Client client{emulatorSettings("demo-scripted", std::string("tok"), server.endpoint())};

    int expectRemove() {
        auto request = server.nextRequest();
        if (!request || request->target_change_case() != v1::ListenRequest::kRemoveTarget) {
            ADD_FAILURE() << "expected a removed target";
            return -1;
        }
        return request->remove_target();
    }
    using Ids = std::vector<std::string>;
};

} // namespace

// Incremental changes, deletes and removes are applied, and raised only at a consistent point.
TEST_F(ScriptedListen, AppliesIncrementalChangesAtConsistentPoints) {
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());
    const int t = expectAdd();
    const auto metadata = server.metadata();
    ASSERT_EQ(metadata.count("google-cloud-resource-prefix"), 1u);
    EXPECT_EQ(metadata.find("google-cloud-resource-prefix")->second,
              "projects/demo-scripted/databases/(default)");
    EXPECT_EQ(metadata.find("authorization")->second, "Bearer tok");

    server.send(targetChange(v1::TargetChange::ADD, {t}));
    server.send(documentChange(doc("a"), 5, {t}));
    server.send(documentChange(doc("b"), 9, {t}));
    server.send(globalNoChange(99)); // not current yet: no array
    pause(200ms);
    EXPECT_TRUE(recorder.received.empty());
    server.send(targetChange(v1::TargetChange::CURRENT, {t}, "r1"));
    server.send(globalNoChange(100));
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "a"}));
    EXPECT_EQ(recorder.last().readTime, (Timestamp{100, 0}));
    EXPECT_EQ(recorder.last().documents[0].path, "events/E/requests/b");

    server.send(documentChange(doc("c"), 7, {t}));
    pause(200ms);
    EXPECT_EQ(recorder.received.size(), 1u);

    const struct {
        const char* name;
        v1::ListenResponse change;
        Ids expected;
    } steps[] = {
        {"change", documentChange(doc("c"), 7, {t}), {"b", "c", "a"}},
        {"delete", documentDelete(doc("b"), {t}), {"c", "a"}},
        {"remove", documentRemove(doc("c"), {t}), {"a"}},
        {"no longer matching", documentChange(doc("a"), 5, {}, {t}), {}},
    };
    std::size_t count = 1;
    for (const auto& step : steps) {
        server.send(step.change);
        server.send(globalNoChange(101));
        EXPECT_EQ(nextArray(recorder, ++count), step.expected) << step.name;
    }
    server.send(globalNoChange(102)); // nothing changed: nothing raised
    pause(200ms);
    EXPECT_EQ(recorder.received.size(), count);
    EXPECT_EQ(recorder.errors(), 0u);
}

// The client orders and limits the array itself, whatever order the documents come in.
TEST_F(ScriptedListen, OrdersAndLimitsTheArray) {
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests.limit(2), recorder.callback());
    const int t = expectAdd();
    openWith(t, {{"a", 1}, {"b", 9}, {"c", 7}, {"d", 7}});
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "d"})) << "equal scores by path, descending";
}

// An existence-filter mismatch re-listens from scratch; RESET replaces the document set.
TEST_F(ScriptedListen, ExistenceFilterMismatchAndResetRebuildTheTarget) {
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());
    const int t = expectAdd();
    openWith(t, {{"a", 5}, {"b", 9}});
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "a"}));

    server.send(existenceFilter(t, 2)); // matches: nothing to do
    server.send(existenceFilter(t, 1));
    EXPECT_EQ(expectRemove(), t);
    const int t2 = expectAdd(); // no resume token: a full result
    EXPECT_NE(t2, t);
    pause(200ms);
    EXPECT_EQ(recorder.received.size(), 1u) << "the listener keeps its array meanwhile";
    openWith(t2, {{"a", 5}});
    EXPECT_EQ(nextArray(recorder, 2), (Ids{"a"}));

    server.send(targetChange(v1::TargetChange::RESET, {t2}));
    server.send(documentChange(doc("z"), 1, {t2}));
    server.send(targetChange(v1::TargetChange::CURRENT, {t2}));
    server.send(globalNoChange(103));
    EXPECT_EQ(nextArray(recorder, 3), (Ids{"z"}));
    EXPECT_EQ(recorder.errors(), 0u);
}

// A dropped stream is reopened and resumed with the resume token, without the listener noticing.
TEST_F(ScriptedListen, ReconnectsAndResumesSilently) {
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());
    const int t = expectAdd();
    openWith(t, {{"a", 5}}, "token-1");
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"a"}));

    for (const auto& status : {grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"),
                               grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired"),
                               grpc::Status(grpc::StatusCode::INTERNAL, "hiccup")}) {
        const int opened = server.streamsOpened();
        server.finish(status);
        EXPECT_EQ(expectAdd("token-1"), t) << status.error_message();
        EXPECT_EQ(server.streamsOpened(), opened + 1);
    }
    // The resumed target only hears what changed since the token.
    server.send(documentChange(doc("b"), 9, {t}));
    server.send(targetChange(v1::TargetChange::CURRENT, {t}, "token-2"));
    server.send(globalNoChange(200));
    EXPECT_EQ(nextArray(recorder, 2), (Ids{"b", "a"}));
    EXPECT_EQ(recorder.errors(), 0u);

    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "again"));
    EXPECT_EQ(expectAdd("token-2"), t);
}

// Final errors reach the listener once: a REMOVE with a cause, or a stream ended for good.
TEST_F(ScriptedListen, FinalErrorsReachTheListener) {
    SnapshotRecorder denied, other;
    auto one = client.addSnapshotListener(requests, denied.callback());
    const int t1 = expectAdd();
    auto two = client.addSnapshotListener(Query("topSongs"), other.callback());
    const int t2 = expectAdd();
    server.send(removeWithCause(t1, 7, "Missing or insufficient permissions."));
    ASSERT_TRUE(waitUntil([&] { return !denied.received.empty(); }));
    ASSERT_FALSE(denied.received[0]);
    EXPECT_EQ(denied.received[0].error().code, ErrorCode::permissionDenied);
    EXPECT_EQ(denied.received[0].error().message, "Missing or insufficient permissions.");
    EXPECT_TRUE(other.received.empty());

    server.finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad query"));
    ASSERT_TRUE(waitUntil([&] { return !other.received.empty(); }));
    ASSERT_FALSE(other.received[0]);
    EXPECT_EQ(other.received[0].error().code, ErrorCode::invalidArgument);
    pause(1500ms);
    EXPECT_EQ(server.streamsOpened(), 1) << "no reconnection after a final error";
    EXPECT_EQ(denied.received.size(), 1u);
    EXPECT_EQ(other.received.size(), 1u);
    (void)t2;
}

// All listeners share one stream; each removal removes its target and the last one closes the stream.
TEST_F(ScriptedListen, OneStreamForAllTargets) {
    SnapshotRecorder first, second;
    auto one = client.addSnapshotListener(requests, first.callback());
    const int t1 = expectAdd();
    auto two = client.addSnapshotListener(requests.limit(1), second.callback());
    const int t2 = expectAdd();
    EXPECT_NE(t1, t2);
    EXPECT_EQ(server.streamsOpened(), 1);

    // One consistent point raises every current target.
    server.send(documentChange(doc("a"), 5, {t1, t2}));
    server.send(documentChange(doc("b"), 3, {t1}));
    server.send(targetChange(v1::TargetChange::CURRENT, {t1, t2}));
    server.send(globalNoChange(100));
    EXPECT_EQ(nextArray(first, 1), (Ids{"a", "b"}));
    EXPECT_EQ(nextArray(second, 1), (Ids{"a"}));

    one.remove();
    EXPECT_EQ(expectRemove(), t1);
    EXPECT_FALSE(server.waitForStreamEnd(300ms));
    two.remove();
    EXPECT_TRUE(server.waitForStreamEnd());
    EXPECT_EQ(server.streamsOpened(), 1);

    SnapshotRecorder third;
    auto three = client.addSnapshotListener(requests, third.callback());
    expectAdd();
    EXPECT_EQ(server.streamsOpened(), 2);
}

// The cache keeps each query's resume token with its documents: a restarted client shows the cached array and
// resumes.
TEST_F(ScriptedListen, CacheKeepsResumeTokenAcrossRestarts) {
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    auto settings = emulatorSettings("demo-scripted", std::string("tok"), server.endpoint());
    settings.cacheDirectory = cacheDir.path().toStdString();
    {
        Client cached(settings);
        SnapshotRecorder recorder;
        auto registration = cached.addSnapshotListener(requests, recorder.callback());
        const int t = expectAdd();
        openWith(t, {{"a", 5}, {"b", 9}}, "saved-token");
        EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "a"}));
    }
    EXPECT_TRUE(server.waitForStreamEnd());
    Client restarted(settings);
    SnapshotRecorder recorder;
    auto registration = restarted.addSnapshotListener(requests, recorder.callback());
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "a"}));
    EXPECT_TRUE(recorder.last().fromCache);
    EXPECT_EQ(recorder.last().readTime, (Timestamp{100, 0}));
    const int t = expectAdd("saved-token");
    // Resumed: only the change since the token arrives, on top of the cached documents.
    server.send(documentDelete(doc("b"), {t}));
    server.send(targetChange(v1::TargetChange::CURRENT, {t}));
    server.send(globalNoChange(300));
    EXPECT_EQ(nextArray(recorder, 2), (Ids{"a"}));
    EXPECT_FALSE(recorder.last().fromCache);
}

// After a reconnect a target is raised only at its next consistent point: a RESET, partial adds and the
// global points between them change nothing on screen; a stream lost in the middle of a RESET resumes
// with no token (the documents that token stood for are gone), and the full result comes as one array.
TEST_F(ScriptedListen, ReconnectRaisesOnlyAtTheNextConsistentPoint) {
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());
    const int t = expectAdd();
    openWith(t, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}, "token-1");
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"e", "d", "c", "b", "a"}));

    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting"));
    EXPECT_EQ(expectAdd("token-1"), t);
    server.send(targetChange(v1::TargetChange::ADD, {t}));
    server.send(targetChange(v1::TargetChange::RESET, {t}, "reset-token"));
    server.send(documentChange(doc("x"), 7, {t}));
    server.send(globalNoChange(200));
    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "lost again"));
    EXPECT_EQ(expectAdd(""), t) << "a target in the middle of a RESET asks for its whole result";

    server.send(targetChange(v1::TargetChange::ADD, {t}));
    server.send(targetChange(v1::TargetChange::RESET, {t}));
    server.send(documentChange(doc("x"), 7, {t}));
    server.send(globalNoChange(201));
    server.send(documentChange(doc("y"), 8, {t}));
    server.send(documentChange(doc("z"), 9, {t}));
    server.send(globalNoChange(202));
    pause(300ms);
    EXPECT_EQ(recorder.received.size(), 1u) << "the last list stays until the result is whole";
    server.send(targetChange(v1::TargetChange::CURRENT, {t}, "token-2"));
    server.send(globalNoChange(203));
    EXPECT_EQ(nextArray(recorder, 2), (Ids{"z", "y", "x"}));
    pause(300ms);
    EXPECT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.errors(), 0u);

    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "once more"));
    EXPECT_EQ(expectAdd("token-2"), t);
}

// The client says when its listen connection is offline: from a lost stream while the reconnect is
// pending until a new stream has brought its result to a consistent point and stayed up for the
// health bound (an answer alone is not yet a working stream); unreachable from the start, it is
// offline at once.
TEST_F(ScriptedListen, ConnectivityFollowsTheListenConnection) {
    std::vector<bool> offline;
    auto connectivity = client.addConnectivityListener([&](bool value) { offline.push_back(value); });
    ASSERT_TRUE(waitUntil([&] { return offline.size() == 1; }));
    EXPECT_FALSE(offline[0]);

    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());
    const int t = expectAdd();
    openWith(t, {{"a", 1}}, "token-1");
    EXPECT_EQ(nextArray(recorder, 1), (Ids{"a"}));
    server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
    ASSERT_TRUE(waitUntil([&] { return offline.size() == 2; }));
    EXPECT_TRUE(offline[1]);
    EXPECT_EQ(expectAdd("token-1"), t);
    pause(200ms);
    EXPECT_EQ(offline.size(), 2u) << "a new stream is not yet an answer";
    server.send(targetChange(v1::TargetChange::ADD, {t}));
    pause(200ms);
    EXPECT_EQ(offline.size(), 2u) << "an answer is not yet a result";
    server.send(targetChange(v1::TargetChange::CURRENT, {t}, "token-2"));
    server.send(globalNoChange(200));
    ASSERT_TRUE(waitUntil([&] { return offline.size() == 3; }));
    EXPECT_FALSE(offline[2]);
    EXPECT_EQ(recorder.received.size(), 1u) << "the last array stays meanwhile (unchanged)";

    // Nothing listens at this address: offline as soon as the first attempt fails.
    Client unreachable(emulatorSettings("demo-scripted", std::string("tok"), "127.0.0.1:1"));
    std::vector<bool> down;
    auto watching = unreachable.addConnectivityListener([&](bool value) { down.push_back(value); });
    SnapshotRecorder nothing;
    auto listening = unreachable.addSnapshotListener(requests, nothing.callback());
    ASSERT_TRUE(waitUntil([&] { return down.size() == 2; }));
    EXPECT_EQ(down, (std::vector<bool>{false, true}));
    EXPECT_TRUE(nothing.received.empty());
}

// A stream that can no longer bring the result, without ending, is reopened like a dropped one, offline
// shown meanwhile: after a message the client cannot read, or when the stream falls silent while the
// target waits for its result.
TEST_F(ScriptedListen, ReopensAStreamThatStopsBringingTheResult) {
    // A document change cut short: its length promises more bytes than come.
    const std::string cutShort = [] {
        const auto bytes = documentChange(doc("b"), 9, {1}).SerializeAsString();
        return bytes.substr(0, bytes.size() - 4);
    }();
    enum class Then { unreadable, silence, currentThenSilence };
    const struct {
        const char* name;
        Then then;
        // Long where the silence must not be what reopens the stream.
        std::chrono::milliseconds silenceLimit;
    } cases[] = {
        {"a message that does not parse", Then::unreadable, std::chrono::minutes(10)},
        {"silence after the answer to the added target", Then::silence, 1s},
        {"silence after CURRENT, before the consistent point", Then::currentThenSilence, 1s},
    };
    for (const auto& c : cases) {
        auto settings = emulatorSettings("demo-scripted", std::string("tok"), server.endpoint());
        settings.listenSilenceLimit = c.silenceLimit;
        Client listening(settings);
        std::vector<bool> offline;
        auto connectivity = listening.addConnectivityListener([&](bool value) { offline.push_back(value); });
        const int opened = server.streamsOpened();
        SnapshotRecorder recorder;
        auto registration = listening.addSnapshotListener(requests, recorder.callback());
        const int t = expectAdd();
        server.send(targetChange(v1::TargetChange::ADD, {t}));
        server.send(documentChange(doc("a"), 5, {t}));
        if (c.then == Then::unreadable)
            server.sendBytes(cutShort);
        if (c.then == Then::currentThenSilence)
            server.send(targetChange(v1::TargetChange::CURRENT, {t}, "r0"));

        EXPECT_EQ(expectAdd(), t) << c.name << ": the target again, on a new stream";
        EXPECT_EQ(server.streamsOpened(), opened + 2) << c.name;
        EXPECT_TRUE(waitUntil([&] { return offline.size() >= 2; })) << c.name;
        openWith(t, {{"a", 5}, {"b", 9}});
        EXPECT_EQ(nextArray(recorder, 1), (Ids{"b", "a"})) << c.name;
        EXPECT_TRUE(waitUntil([&] { return offline.size() >= 3; })) << c.name;
        EXPECT_EQ(offline, (std::vector<bool>{false, true, false})) << c.name;
        EXPECT_EQ(recorder.received.size(), 1u) << c.name;
        EXPECT_EQ(recorder.errors(), 0u) << c.name;
    }
}
