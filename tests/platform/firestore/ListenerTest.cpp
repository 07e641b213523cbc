/*
 * Checks, against the emulator, that snapshot listeners deliver the whole ordered and limited
 * query result each time it changes. The fixture gives every test a project from freshProject()
 * and a client on emulator settings for it. Each test commits writes through commit(), records
 * deliveries in a SnapshotRecorder, and then waits with waitUntil or pause before checking counts
 * and contents. The last test also covers the on-disk cache, across client instances that share
 * one cache directory.
 */
#include "platform/firestore/Client.h"
#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/platform/firestore/SnapshotRecorder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

class FirestoreListener : public ::testing::Test {
protected:
    // Declared before client, so member initialisation order sets project before the client is
    // built from it.
    std::string project = freshProject();
    Client client{emulatorSettings(project)};
    // The ascending flag is true, yet the tests expect score 9 before score 5, so this query
    // yields descending scores.
    const Query requests = Query("events/E/requests").orderBy("score", true).limit(200);

    // Each request document stores its own id as the title, which the second query in
    // ListenersAreIndependent filters on.
    static Write request(const std::string& id, std::int64_t score) {
        return Write::set("events/E/requests/" + id, {{"title", id}, {"score", score}});
    }
};

} // namespace

// The first array is the whole ordered result; every later write, update or delete brings the next whole
// array.
TEST_F(FirestoreListener, DeliversWholeOrderedArrays) {
    // Committed before listening, so the very first array already holds both documents.
    ASSERT_TRUE(commit(client, {request("a", 5), request("b", 9)}));
    SnapshotRecorder recorder;
    auto registration = client.addSnapshotListener(requests, recorder.callback());

    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }));
    ASSERT_TRUE(recorder.received[0]) << recorder.received[0].error().message;
    EXPECT_EQ(ids(recorder.last()), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(recorder.last().fromCache);
    EXPECT_TRUE(recorder.last().readTime.has_value());

    // Worked trace from b=9, a=5: inserting c=7 lands between them; merging a to 10 moves it
    // first; deleting b leaves a, c.
    const struct {
        const char* name;
        Write write;
        std::vector<std::string> expected;
    } steps[] = {
        {"insert", request("c", 7), {"b", "c", "a"}},
        {"update reorders", Write::merge("events/E/requests/a", {{"score", 10}}), {"a", "b", "c"}},
        {"delete", Write::remove("events/E/requests/b"), {"a", "c"}},
    };
    for (const auto& step : steps) {
        const auto before = recorder.received.size();
        ASSERT_TRUE(commit(client, {step.write})) << step.name;
        // Intermediate arrays may arrive between steps, so the wait accepts any later ok array
        // whose ids match rather than an exact count.
        ASSERT_TRUE(waitUntil([&] {
            return recorder.received.size() > before && recorder.received.back().ok() &&
                   ids(recorder.last()) == step.expected;
        })) << step.name;
    }
    // After the merge step a is first, so its score must read the merged 10.
    EXPECT_EQ(recorder.last().documents.front().data.at("score"), Value(10));
    EXPECT_EQ(recorder.errors(), 0u);
}

// An empty result is delivered as an empty array, not withheld.
TEST_F(FirestoreListener, EmptyResultIsAnEmptyArray) {
    SnapshotRecorder recorder;
    // Nothing writes topSongs before this listener, so its first delivery shows how an empty
    // result arrives.
    auto registration =
        client.addSnapshotListener(Query("topSongs").orderBy("rank").limit(100), recorder.callback());
    ASSERT_TRUE(waitUntil([&] { return !recorder.received.empty(); }));
    ASSERT_TRUE(recorder.received[0]);
    EXPECT_TRUE(recorder.last().documents.empty());
}

// Listeners on one client are independent; removing one leaves the other running.
TEST_F(FirestoreListener, ListenersAreIndependent) {
    SnapshotRecorder first, second;
    auto one = client.addSnapshotListener(requests, first.callback());
    auto two =
        client.addSnapshotListener(Query("events/E/requests").whereEqual("title", "x"), second.callback());
    ASSERT_TRUE(waitUntil([&] { return first.received.size() == 1 && second.received.size() == 1; }));

    // Score 1 with title x matches both queries, so each listener gets a second array.
    ASSERT_TRUE(commit(client, {request("x", 1)}));
    ASSERT_TRUE(waitUntil([&] { return first.received.size() == 2 && second.received.size() == 2; }));
    EXPECT_EQ(ids(second.last()), (std::vector<std::string>{"x"}));

    one.remove();
    ASSERT_TRUE(commit(client, {request("y", 2), Write::merge("events/E/requests/x", {{"score", 3}})}));
    ASSERT_TRUE(waitUntil([&] { return second.received.size() == 3; }));
    // The pause gives any stray delivery to the removed listener time to show up before its count
    // is checked.
    pause(300ms);
    EXPECT_EQ(first.received.size(), 2u);
    EXPECT_EQ(second.last().documents.front().data.at("score"), Value(3));
}

// A listener removed on the executor's thread receives nothing afterwards, not even what was already queued.
TEST_F(FirestoreListener, RemovedListenerReceivesNothing) {
    SnapshotRecorder recorder;
    ListenerRegistration registration;
    // The callback removes its own registration during its first call, so the commit below must
    // bring no second array.
    registration = client.addSnapshotListener(requests, [&](Result<QuerySnapshot> result) {
        recorder.received.push_back(std::move(result));
        registration.remove();
    });
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }));
    ASSERT_TRUE(commit(client, {request("a", 1)}));
    pause(500ms);
    EXPECT_EQ(recorder.received.size(), 1u);

    // The registration is destroyed at the end of the inner block, before the first array could
    // arrive, and nothing may reach this recorder.
    SnapshotRecorder never;
    { auto dropped = client.addSnapshotListener(requests, never.callback()); }
    pause(500ms);
    EXPECT_TRUE(never.received.empty());
}

// Refused by the rules, a listener gets one PERMISSION_DENIED error and nothing more.
TEST_F(FirestoreListener, PermissionDeniedReachesTheListenerOnce) {
    // Built with std::nullopt as the second settings argument; the tests expect its events query
    // refused and its topSongs query allowed.
    Client anonymous(emulatorSettings(project, std::nullopt));
    SnapshotRecorder refused, allowed;
    auto denied =
        anonymous.addSnapshotListener(Query("events").whereEqual("ownerUid", "u"), refused.callback());
    auto open = anonymous.addSnapshotListener(Query("topSongs"), allowed.callback());
    ASSERT_TRUE(waitUntil([&] { return !refused.received.empty() && !allowed.received.empty(); }));
    ASSERT_FALSE(refused.received[0]);
    EXPECT_EQ(refused.received[0].error().code, ErrorCode::permissionDenied);
    EXPECT_TRUE(allowed.received[0]);

    // Written through the other client; the allowed listener sees a second array while the refused
    // one stays at its single error.
    ASSERT_TRUE(commit(
        client, {Write::set("events/Z", {{"ownerUid", "u"}}), Write::set("topSongs/s", {{"rank", 1}})}));
    ASSERT_TRUE(waitUntil([&] { return allowed.received.size() == 2; }));
    pause(300ms);
    EXPECT_EQ(refused.received.size(), 1u);
    EXPECT_EQ(ids(allowed.last()), (std::vector<std::string>{"s"}));
}

// The cache gives a listener its last array at once, offline or at start-up; the live one follows.
TEST_F(FirestoreListener, CachedArrayComesFirst) {
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    auto settings = emulatorSettings(project);
    // All clients in this test share this path, so each later one starts from what an earlier one
    // cached.
    settings.cacheDirectory = cacheDir.filePath(QStringLiteral("cache")).toStdString();
    ASSERT_TRUE(commit(client, {request("a", 5), request("b", 9)}));
    {
        Client cached(settings);
        SnapshotRecorder recorder;
        auto registration = cached.addSnapshotListener(requests, recorder.callback());
        ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }));
        EXPECT_FALSE(recorder.last().fromCache);
    }
    {
        auto offlineSettings = settings;
        // Nothing listens on port 1, so the only possible delivery is the cached array.
        offlineSettings.endpoint = "127.0.0.1:1";
        Client offline(offlineSettings);
        SnapshotRecorder recorder;
        auto registration = offline.addSnapshotListener(requests, recorder.callback());
        ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }));
        ASSERT_TRUE(recorder.received[0]);
        EXPECT_TRUE(recorder.last().fromCache);
        EXPECT_EQ(ids(recorder.last()), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(recorder.last().documents[0].data.at("score"), Value(9));
        pause(1500ms); // failed connection attempts stay silent
        EXPECT_EQ(recorder.received.size(), 1u);
    }
    ASSERT_TRUE(commit(client, {request("c", 7)}));
    {
        Client restarted(settings);
        SnapshotRecorder recorder;
        auto registration = restarted.addSnapshotListener(requests, recorder.callback());
        // Two arrays: first the cached b, a, then the live result that includes c, committed while
        // no cached client was running.
        ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 2; }));
        EXPECT_TRUE(recorder.received[0]->fromCache);
        EXPECT_EQ(ids(*recorder.received[0]), (std::vector<std::string>{"b", "a"}));
        EXPECT_FALSE(recorder.received[1]->fromCache);
        EXPECT_EQ(ids(*recorder.received[1]), (std::vector<std::string>{"b", "c", "a"}));
    }
    {
        // Another query has no cached array: nothing arrives offline.
        auto offlineSettings = settings;
        offlineSettings.endpoint = "127.0.0.1:1";
        Client offline(offlineSettings);
        SnapshotRecorder recorder;
        // A different limit makes a different query with no cached array, and it has no server to
        // reach.
        auto registration = offline.addSnapshotListener(requests.limit(1), recorder.callback());
        pause(500ms);
        EXPECT_TRUE(recorder.received.empty());
    }
}
