#include "platform/firestore/Client.h"
#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/platform/firestore/SnapshotRecorder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

// Every test stops after this many rounds or this long, whichever comes first.
constexpr int rounds = 40;
constexpr qint64 budgetMs = 20000;

class FirestoreListenerStress : public ::testing::Test {
protected:
    std::string project = freshProject();
    std::mt19937 random{std::random_device{}()};

    void SetUp() override {
        Client seed(emulatorSettings(project));
        std::vector<Write> writes;
        for (int i = 0; i < 5; ++i)
            writes.push_back(Write::set("events/E/requests/r" + std::to_string(i), {{"score", i}}));
        ASSERT_TRUE(commit(seed, std::move(writes)));
    }

    static Query requests() { return Query("events/E/requests").orderBy("score", true); }
    static Query byScore(int score) { return Query("events/E/requests").whereEqual("score", score); }

    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random); }

    // The client still serves a fresh listener with the whole result.
    static void expectWorkingListener(Client& client) {
        SnapshotRecorder recorder;
        auto registration = client.addSnapshotListener(requests(), recorder.callback());
        ASSERT_TRUE(waitUntil([&] { return !recorder.received.empty(); }));
        ASSERT_TRUE(recorder.received.front()) << recorder.received.front().error().message;
        EXPECT_EQ(recorder.last().documents.size(), 5u);
    }
};

} // namespace

// Listeners added and removed in quick succession, alone and beside others on the same stream
// (replacing one listener by another, as a change of user does), leave the client working.
TEST_F(FirestoreListenerStress, RapidAddAndRemoveKeepsTheClientWorking) {
    Client client(emulatorSettings(project));
    SnapshotRecorder steady;
    auto keep = client.addSnapshotListener(byScore(0), steady.callback());
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds && timer.elapsed() < budgetMs; ++round) {
        SnapshotRecorder a, b;
        auto first = client.addSnapshotListener(requests(), a.callback());
        auto second = client.addSnapshotListener(byScore(round % 5), b.callback());
        pause(std::chrono::milliseconds(upTo(15)));
        // Replace: the new registration exists before the old one is removed.
        first = client.addSnapshotListener(byScore((round + 1) % 5), a.callback());
        if (round % 3 == 0)
            keep = client.addSnapshotListener(byScore(0), steady.callback()); // empties the stream briefly
        second.remove();
        pause(std::chrono::milliseconds(upTo(5)));
    }
    expectWorkingListener(client);
}

// A listener removed while its first snapshot is on its way receives nothing after the removal.
TEST_F(FirestoreListenerStress, RemovalDuringTheFirstSnapshotSilencesTheListener) {
    Client client(emulatorSettings(project));
    QElapsedTimer timer;
    timer.start();
    int late = 0;
    for (int round = 0; round < rounds && timer.elapsed() < budgetMs; ++round) {
        bool removed = false;
        auto registration = client.addSnapshotListener(requests(), [&](Result<QuerySnapshot>) {
            if (removed)
                ++late;
        });
        pause(std::chrono::milliseconds(upTo(30)));
        registration.remove();
        removed = true;
        // Something is written meanwhile, so the cancelled stream still has traffic to drop.
        if (round % 4 == 0)
            client.commit({Write::merge("events/E/requests/r0", {{"touched", round}})}, [](Result<void>) {});
    }
    pause(300ms);
    EXPECT_EQ(late, 0);
    expectWorkingListener(client);
}

// A listener ended right after it started, as a change of user ends the events listener,
// ends only its own call: the writes and reads in flight beside it all succeed.
TEST_F(FirestoreListenerStress, ListenerEndedAtOnceLeavesTheOtherCallsAlone) {
    Client client(emulatorSettings(project));
    int pending = 0;
    std::vector<std::string> failures;
    const auto outcome = [&](auto result) {
        --pending;
        if (!result)
            failures.push_back(std::to_string(result.error().numericCode()) + " " + result.error().message);
    };
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 5 * rounds && timer.elapsed() < budgetMs; ++round) {
        auto registration = client.addSnapshotListener(requests(), [](Result<QuerySnapshot>) {});
        pending += 2;
        // Another collection: the emulator fails (after applying) a commit to a collection
        // that a vanishing listener watched.
        client.commit({Write::set("writes/w" + std::to_string(round), {{"round", round}})}, outcome);
        client.getDocument("events/E/requests/r1", outcome);
        pause(std::chrono::milliseconds(upTo(3)));
        registration.remove();
    }
    ASSERT_TRUE(waitUntil([&] { return pending == 0; }));
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// A client destroyed with open listeners and unary calls in flight ends cleanly and runs no callback
// afterwards.
TEST_F(FirestoreListenerStress, DestroyingTheClientWithOpenStreamsAndCalls) {
    auto afterDestruction = std::make_shared<int>(0);
    auto destroyed = std::make_shared<bool>(false);
    const auto counting = [afterDestruction, destroyed](auto) {
        if (*destroyed)
            ++*afterDestruction;
    };
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds && timer.elapsed() < budgetMs; ++round) {
        *destroyed = false;
        auto client = std::make_unique<Client>(emulatorSettings(project));
        std::vector<ListenerRegistration> registrations;
        for (int i = 0; i < 3; ++i)
            registrations.push_back(client->addSnapshotListener(byScore(i), counting));
        client->getDocument("events/E/requests/r1", counting);
        client->runQuery(requests(), counting);
        client->commit({Write::merge("events/E/requests/r2", {{"touched", round}})}, counting);
        pause(std::chrono::milliseconds(upTo(40)));
        // Half the rounds drop the client before its registrations, as an owner torn down in any order.
        if (round % 2 == 0) {
            client.reset();
            *destroyed = true;
            registrations.clear();
        } else {
            registrations.front().remove();
            client.reset();
            *destroyed = true;
        }
    }
    pause(300ms);
    EXPECT_EQ(*afterDestruction, 0);
    Client client(emulatorSettings(project));
    expectWorkingListener(client);
}
