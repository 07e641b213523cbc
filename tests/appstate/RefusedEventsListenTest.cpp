#include "tests/appstate/ScriptedEventsFixture.h"
#include "tests/support/StdoutCapture.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;
using namespace std::chrono_literals;
namespace v1 = google::firestore::v1;

namespace {

const std::string denied = "Missing or insufficient permissions.";

struct RefusedEventsListen : ScriptedEventsFixture {
    // The DJ's one event listed and open, on the target given or else the next one added.
    void openKeptEvent(int target = -1) {
        if (target < 0)
            target = nextAddedTarget(server);
        ASSERT_GE(target, 0);
        accept(target, {{u"KEPT01"_s, "Kept Night"}}, 100);
        ASSERT_TRUE(waitUntil([&] { return state->myEvents().size() == 1; }));
        state->selectEvent(state->myEvents().front());
    }
    // A new state for the signed-in DJ, listening afresh; what the last one sent is dropped.
    // The new state starts its listen twice (when it is made, and at the first report of the
    // user): the target of the second, the one that stays, is returned. Both are waited for,
    // however slow the machine; should only one come, once the client has been quiet a while.
    int restartState() {
        state.reset();
        pause(300ms);
        while (server.nextRequest(1ms)) {
        }
        state = stateFixture.makeState();
        int target = -1;
        int added = 0;
        auto lastRequest = std::chrono::steady_clock::now();
        waitUntil(
            [&] {
                while (auto request = server.nextRequest(1ms)) {
                    lastRequest = std::chrono::steady_clock::now();
                    if (request->has_add_target()) {
                        target = request->add_target().target_id();
                        ++added;
                    }
                }
                return added >= 2 || (added == 1 && std::chrono::steady_clock::now() - lastRequest > 1s);
            },
            10s);
        return target;
    }
    QStringList listedIds() const {
        QStringList ids;
        for (const Event& event : state->myEvents())
            ids.append(event.id);
        return ids;
    }
};

} // namespace

// The network goes and the reconnect meets a server that refuses the listen for good: the DJ's
// events and the open event stay, with the word that they cannot be loaded now; the listen is
// tried again, paced, refused once more by a REMOVE with its cause, and the list the server
// then accepts comes in and takes the word away.
TEST_F(RefusedEventsListen, TheEventsAndTheOpenEventStayAndTheListenIsTriedAgain) {
    openKeptEvent();
    ASSERT_FALSE(state->eventsLoadFailed());
    StdoutCapture log;

    server.relay().dropConnections();
    ASSERT_GE(nextAddedTarget(server), 0) << "the reconnect";
    server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
    const auto refusedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return log.peek().contains(u"❌ streamMyEvents error: "_s); }));
    pause(200ms);
    const QString text = log.text(); // what the refusal led to; and failures are shown from here
    EXPECT_FALSE(text.contains(u"✅ Loaded 0 events"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Selected event was deleted"_s)) << text.toStdString();
    EXPECT_EQ(listedIds(), QStringList{u"KEPT01"_s});
    EXPECT_TRUE(selects(u"KEPT01"_s));
    EXPECT_TRUE(state->selectedEvent());
    EXPECT_TRUE(state->eventsLoadFailed());

    const int retry = nextAddedTarget(server);
    ASSERT_GE(retry, 0) << "tried again";
    EXPECT_GE(std::chrono::steady_clock::now() - refusedAt, 450ms) << "after a pause, not at once";
    server.send(removeWithCause(retry, 7, denied));
    pause(200ms);
    EXPECT_TRUE(state->eventsLoadFailed());
    EXPECT_EQ(listedIds(), QStringList{u"KEPT01"_s});

    const int accepted = nextAddedTarget(server);
    ASSERT_GE(accepted, 0) << "tried again after the second refusal";
    accept(accepted, {{u"NEXT02"_s, "Next Night"}, {u"KEPT01"_s, "Kept Night"}}, 200);
    ASSERT_TRUE(waitUntil([&] { return state->myEvents().size() == 2; }));
    EXPECT_FALSE(state->eventsLoadFailed());
    EXPECT_TRUE(selects(u"KEPT01"_s));
}

// Against a server that refuses every listen, at once or right after answering it, the attempts
// keep coming, spaced by the growing backoff rather than at the rate of the refusals.
TEST_F(RefusedEventsListen, TheAttemptsAreSpacedByTheBackoff) {
    const struct {
        const char* name;
        bool answersFirst;
    } cases[] = {
        {"refused at once", false},
        {"answered, then refused", true},
    };
    std::int64_t readSeconds = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A state of its own for each case, its backoff from the start.
        int target = c.answersFirst ? restartState() : nextAddedTarget(server);
        ASSERT_GE(target, 0);
        const auto start = std::chrono::steady_clock::now();
        const int before = server.streamsOpened() - 1; // the first listen's stream counts
        while (std::chrono::steady_clock::now() - start < 10s) {
            if (target < 0) {
                std::optional<v1::ListenRequest> request;
                waitUntil([&] { return (request = server.nextRequest(1ms)).has_value(); },
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              start + 10s - std::chrono::steady_clock::now()));
                if (!request || !request->has_add_target())
                    continue;
                target = request->add_target().target_id();
            }
            if (c.answersFirst) {
                accept(target, {{u"KEPT01"_s, "Kept Night"}}, ++readSeconds);
                pause(100ms);
            }
            server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
            target = -1;
        }
        const int opened = server.streamsOpened() - before;
        RecordProperty(c.answersFirst ? "streamsWhenAnswered" : "streamsWhenRefused", opened);
        // The first listen's stream, then the retries: from 1 s growing by half, each jittered
        // down to half at the most, 0.5 + 0.75 + 1.1 + 1.7 + 2.5 + 3.8 s, so at most seven
        // streams in 10 s.
        EXPECT_GE(opened, 3) << "it keeps trying";
        EXPECT_LE(opened, 7) << opened << " streams in 10 s";
        EXPECT_TRUE(state->eventsLoadFailed());
    }
}

// A sign-out while the listen is refused empties the list and the word as a sign-out does, and
// quitting leaves nothing behind: in both, no listen is tried again.
TEST_F(RefusedEventsListen, SignOutOrQuitWhileRefusedStopsTheAttempts) {
    const struct {
        const char* name;
        bool quit;
    } cases[] = {
        {"sign-out", false},
        {"quit", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int target = -1;
        if (!authFixture.auth->currentUser()) {
            uid = run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(u"again-"_s + uid, {}), {}}))
                      .uid;
            target = restartState();
        }
        openKeptEvent(target);
        server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
        ASSERT_TRUE(waitUntil([&] { return state->eventsLoadFailed(); }));
        if (c.quit) {
            state.reset();
        } else {
            authFixture.auth->signOut();
            ASSERT_TRUE(waitUntil([&] { return !state->currentUser(); }));
            EXPECT_TRUE(state->myEvents().isEmpty());
            EXPECT_FALSE(state->selectedEvent());
            EXPECT_FALSE(state->eventsLoadFailed());
        }
        // Settled: a retry that was on its way when the state let go has opened its stream.
        pause(300ms);
        const int opened = server.streamsOpened();
        pause(4s);
        EXPECT_EQ(server.streamsOpened(), opened) << "no listen after the " << c.name;
    }
}
