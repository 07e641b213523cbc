#include "platform/firestore/Client.h"
#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/platform/firestore/SnapshotRecorder.h"
#include "tests/platform/firestore/fixtures/PrivateEmulator.h"

#include <gtest/gtest.h>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

bool waitUntilServing(Client& client) {
    return waitUntil(
        [&] {
            auto result = get(client, "probe/p");
            return result.ok();
        },
        90s);
}

} // namespace

// An emulator killed and restarted under a listener: the listener hears no error and gets the new array;
// the client says it is offline in between.
TEST(FirestoreEmulatorRestart, ListenerSurvivesRestart) {
    PrivateEmulator emulator(100);
    ASSERT_TRUE(emulator.start());
    const std::string project = freshProject();
    const std::string endpoint = emulator.endpoint().toStdString();
    Client writer(emulatorSettings(project, std::string("owner"), endpoint));
    ASSERT_TRUE(waitUntilServing(writer));
    ASSERT_TRUE(commit(writer, {Write::set("events/E/requests/a", {{"score", 1}})}));

    Client client(emulatorSettings(project, std::string("owner"), endpoint));
    std::vector<bool> offline;
    auto connectivity = client.addConnectivityListener([&](bool value) { offline.push_back(value); });
    SnapshotRecorder recorder;
    auto registration =
        client.addSnapshotListener(Query("events/E/requests").orderBy("score"), recorder.callback());
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }));
    EXPECT_EQ(ids(recorder.last()), (std::vector<std::string>{"a"}));

    emulator.kill();
    ASSERT_TRUE(waitUntil([&] { return !offline.empty() && offline.back(); }));
    pause(2s);
    EXPECT_EQ(recorder.received.size(), 1u) << "a lost connection is not the listener's business";

    ASSERT_TRUE(emulator.start());
    ASSERT_TRUE(waitUntilServing(writer));
    // The restarted emulator starts empty.
    ASSERT_TRUE(commit(writer, {Write::set("events/E/requests/b", {{"score", 2}})}));
    // The listen comes back as soon as the channel reconnects to the restarted emulator; but an
    // emulator still starting can answer a stream and drop it, and the next attempt then waits
    // for the backoff, which a slow restart (a loaded machine) lets grow: up to 90 s (60 s at
    // most, plus half of it as jitter).
    ASSERT_TRUE(waitUntil(
        [&] {
            return recorder.received.back().ok() && ids(recorder.last()) == std::vector<std::string>{"b"};
        },
        120s))
        << "snapshots received: " << recorder.received.size() << ", errors: " << recorder.errors()
        << ", the last: "
        << (recorder.received.back().ok() ? testing::PrintToString(ids(recorder.last()))
                                          : recorder.received.back().error().message)
        << ", offline: " << testing::PrintToString(offline);
    EXPECT_EQ(recorder.errors(), 0u);
    // Online, offline while it is down, online at the end, once the new stream has stayed up
    // past its result for the health bound. An emulator still starting can answer a first
    // stream and then drop it, so the way back may take more than one step.
    ASSERT_TRUE(waitUntil([&] { return offline.size() >= 3 && !offline.back(); }, 30s))
        << testing::PrintToString(offline);
    EXPECT_EQ(std::vector<bool>(offline.begin(), offline.begin() + 2), (std::vector<bool>{false, true}));
}
