// The listen stream over a connection that goes wrong the ways a venue's network does: it stops
// carrying bytes with its sockets open, its bytes go wrong once, the server is refused for a
// while and comes back, or a server answers each new stream and then breaks it. The scripted
// server sits behind a relay that can hold, slip in, cut and refuse bytes.
#include "platform/firestore/Client.h"
#include "tests/platform/firestore/ScriptedListenFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace velmor::test::script;
using namespace std::chrono_literals;
namespace v1 = google::firestore::v1;
using Clock = std::chrono::steady_clock;

namespace {

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

std::string printed(std::chrono::milliseconds duration) {
    return std::to_string(duration.count()) + " ms";
}

// Five bytes slipped in between two frames of the server's: the client reads them with the
// next frame's first four as the header of a frame 1.26 MB long, and takes what follows for
// its payload, so nothing more the server sends on the connection makes sense to it.
const std::string strayBytes("\x13\x38\x00\x00\x00", 5);

// What a case shortens: the bounds of the client's checks.
struct Bounds {
    std::chrono::milliseconds idleCheckAfter = defaultListenIdleCheckAfter;
    std::chrono::milliseconds checkDeadline = defaultListenCheckDeadline;
    std::chrono::milliseconds silenceLimit = defaultListenSilenceLimit;
    std::chrono::milliseconds healthyAfter = defaultListenHealthyAfter;
};

class ListenConnection : public ScriptedListenFixture {
protected:
    // A client of the scripted server with these bounds, listening to the requests, its
    // connectivity recorded.
    struct Listening {
        Listening(ScriptedListenServer& server, const Query& query, Bounds bounds) {
            auto settings = emulatorSettings("demo-scripted", std::string("tok"), server.endpoint());
            settings.listenIdleCheckAfter = bounds.idleCheckAfter;
            settings.listenCheckDeadline = bounds.checkDeadline;
            settings.listenSilenceLimit = bounds.silenceLimit;
            settings.listenHealthyAfter = bounds.healthyAfter;
            client = std::make_unique<Client>(settings);
            connectivity = client->addConnectivityListener([this](bool value) {
                offline.push_back(value);
                offlineChanged.push_back(Clock::now());
            });
            registration = client->addSnapshotListener(query, recorder.callback());
        }
        std::unique_ptr<Client> client;
        std::vector<bool> offline;
        std::vector<Clock::time_point> offlineChanged;
        SnapshotRecorder recorder;
        ListenerRegistration connectivity;
        ListenerRegistration registration;
    };

    // A listener whose target is current with document "a", on one stream and one connection.
    void startCurrent(Listening& listening) {
        const int t = expectAdd("");
        openWith(t, {{"a", 5}}, "token-1");
        ASSERT_EQ(nextArray(listening.recorder, 1), (Ids{"a"}));
        ASSERT_TRUE(waitUntil([&] { return !listening.offline.empty(); }));
        ASSERT_EQ(listening.offline, (std::vector<bool>{false}));
        listened = t;
    }
    // Between the cases of one test: what the last client's streams still sent is dropped.
    void settle() {
        pause(300ms);
        while (server.nextRequest(0ms)) {
        }
    }
    using Ids = std::vector<std::string>;
    int listened = -1; // the target startCurrent() opened
};

} // namespace

// A connection that stops carrying bytes after the target is current is noticed by the check
// that follows the idle limit: offline within the idle limit and the check's deadline, and
// back on a new connection, every target resumed with its token, once a new stream brings its
// result; also when every new connection stalls too for a while.
TEST_F(ListenConnection, StalledConnectionIsTakenForLostAndReplaced) {
    const struct {
        const char* name;
        bool newConnectionsStallToo;
        std::chrono::milliseconds stall; // how long before new connections get through
    } cases[] = {
        {"the connection stalls, a new one gets through", false, 0ms},
        {"every connection stalls for 3 s", true, 3s},
    };
    const Bounds bounds{1s, 1s};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listening listening(server, requests, bounds);
        startCurrent(listening);
        const int connections = server.relay().connectionsRelayed();
        const int streams = server.streamsOpened();

        const auto stalled = Clock::now();
        server.relay().hold(c.newConnectionsStallToo);
        ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 2; }, 10s)) << "no offline";
        EXPECT_TRUE(listening.offline[1]);
        const auto noticed =
            std::chrono::duration_cast<std::chrono::milliseconds>(listening.offlineChanged[1] - stalled);
        EXPECT_LE(noticed, bounds.idleCheckAfter + bounds.checkDeadline + 1s) << printed(noticed);
        EXPECT_GE(noticed, bounds.checkDeadline) << printed(noticed);

        if (c.stall > 0ms) {
            pause(c.stall);
            EXPECT_EQ(listening.offline.size(), 2u) << "offline while nothing gets through";
            server.relay().release();
        }
        // A new stream on a new connection, resumed with the token.
        EXPECT_EQ(expectAdd("token-1", 30s), listened);
        EXPECT_GT(server.relay().connectionsRelayed(), connections);
        EXPECT_GT(server.streamsOpened(), streams);
        server.send(documentChange(doc("b"), 9, {listened}));
        server.send(targetChange(v1::TargetChange::CURRENT, {listened}, "token-2"));
        server.send(globalNoChange(200));
        EXPECT_EQ(nextArray(listening.recorder, 2), (Ids{"b", "a"}));
        ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 3; }));
        EXPECT_EQ(listening.offline, (std::vector<bool>{false, true, false}));
        EXPECT_EQ(listening.recorder.errors(), 0u);
        server.relay().release();
        settle();
    }
}

// A connection whose bytes go wrong once (stray bytes between two frames of the server's)
// carries nothing the client can read any more, on any stream: the client gets back on a new
// connection, at the first loss, whether the target was current (noticed by the connection
// check) or waiting for its result (noticed by the silence watch): no stream is reopened on the
// connection that went wrong.
TEST_F(ListenConnection, ConnectionWhoseBytesGoWrongIsReplaced) {
    const struct {
        const char* name;
        bool whileWaiting;
    } cases[] = {
        {"after the result is current", false},
        {"while the target waits for its result", true},
    };
    const Bounds bounds{1s, 1s, 1s};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listening listening(server, requests, bounds);
        std::string token;
        if (c.whileWaiting) {
            listened = expectAdd("");
            server.send(targetChange(v1::TargetChange::ADD, {listened}));
            server.send(documentChange(doc("a"), 5, {listened}));
        } else {
            startCurrent(listening);
            token = "token-1";
        }
        // One stream on one connection so far.
        const int connections = server.relay().connectionsRelayed();
        const int streams = server.streamsOpened() - 1;
        pause(300ms); // the server's frames are through: the stray bytes come between two
        server.relay().injectToClients(strayBytes);
        pause(100ms);
        // Swallowed as the stray frame's payload.
        server.send(documentChange(doc("z"), 1, {listened}));
        server.send(globalNoChange(150));

        EXPECT_EQ(expectAdd(token, 20s), listened);
        EXPECT_EQ(server.relay().connectionsRelayed(), connections + 1) << "reopened on a new connection";
        EXPECT_EQ(server.streamsOpened(), streams + 2) << "none reopened on the wrong one";
        openWith(listened, {{"a", 5}, {"b", 9}}, "token-2");
        EXPECT_EQ(nextArray(listening.recorder, c.whileWaiting ? 1 : 2), (Ids{"b", "a"}));
        ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 3; }));
        EXPECT_EQ(listening.offline, (std::vector<bool>{false, true, false}));
        EXPECT_EQ(listening.recorder.errors(), 0u);
        settle();
    }
}

// A quiet server that still answers keeps its stream for bound after bound: no reopen, no new
// connection, no offline, one small call per quiet idle limit at most, and none while the
// stream itself speaks; the next change still comes on the same stream.
TEST_F(ListenConnection, QuietServerThatAnswersKeepsItsStream) {
    const struct {
        const char* name;
        std::chrono::milliseconds serverSpeaksEvery; // 0: never
        int fewestChecks;
        int mostChecks;
    } cases[] = {
        {"a silent server", 0ms, 4, 9},
        {"a server that sends a consistent point every 200 ms", 200ms, 0, 0},
    };
    const Bounds bounds{500ms, 1s, 1s};
    const auto quiet = 4s; // eight idle limits
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listening listening(server, requests, bounds);
        startCurrent(listening);
        const int connections = server.relay().connectionsRelayed();
        const int streams = server.streamsOpened();
        const int checks = server.getDocumentsReceived();

        const auto start = Clock::now();
        while (Clock::now() - start < quiet) {
            if (c.serverSpeaksEvery > 0ms) {
                pause(c.serverSpeaksEvery);
                server.send(globalNoChange(150));
            } else {
                pause(100ms);
            }
        }
        const int made = server.getDocumentsReceived() - checks;
        EXPECT_GE(made, c.fewestChecks);
        EXPECT_LE(made, c.mostChecks);
        EXPECT_EQ(server.streamsOpened(), streams) << "no reopen";
        EXPECT_EQ(server.relay().connectionsRelayed(), connections) << "no new connection";
        EXPECT_EQ(listening.offline, (std::vector<bool>{false})) << "no offline";

        server.send(documentChange(doc("b"), 9, {listened}));
        server.send(globalNoChange(200));
        EXPECT_EQ(nextArray(listening.recorder, 2), (Ids{"b", "a"}));
        settle();
    }
}

// Quitting while the connection is stalled (a check in flight, or a replaced connection and a
// new one that hangs too), or after its bytes went wrong, ends well within the client's
// bounded end (Client's destructor waits ten seconds at most for its calls, the program's end
// for the client).
TEST_F(ListenConnection, QuittingWithAStalledConnectionEndsInTime) {
    enum class Then { stall, strayBytes };
    const struct {
        const char* name;
        Then then;
        std::chrono::milliseconds before; // from the fault to the quit
    } cases[] = {
        {"stalled, the check in flight", Then::stall, 1500ms},
        {"stalled, the connection replaced by one that hangs too", Then::stall, 3500ms},
        {"bytes gone wrong while a change waits for its consistent point", Then::strayBytes, 1500ms},
    };
    const Bounds bounds{1s, 1s, 1s};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto listening = std::make_unique<Listening>(server, requests, bounds);
        startCurrent(*listening);
        if (c.then == Then::stall) {
            server.relay().hold(true);
        } else {
            // A change whose consistent point is swallowed: the target waits, and its silence
            // replaces the connection.
            server.send(documentChange(doc("z"), 1, {listened}));
            pause(100ms);
            server.relay().injectToClients(strayBytes);
            pause(100ms);
            server.send(globalNoChange(150));
        }
        pause(c.before);
        const auto quit = Clock::now();
        listening.reset();
        const auto took = since(quit);
        EXPECT_LT(took, 2s) << printed(took);
        server.relay().release();
        server.relay().dropConnections();
        settle();
    }
}

// A refused stretch long enough to grow the listen's backoff past 10 s: once the server is back
// (the channel's own reconnect gets through), the stream delivers within about a second, not
// when the backoff ends; offline is reported once for the whole stretch.
TEST_F(ListenConnection, ComesBackAtOnceWhenTheServerIsBack) {
    Listening listening(server, requests, Bounds{});
    startCurrent(listening);
    server.relay().setRefusing(true);
    server.relay().dropConnections();
    ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 2; }));
    // The backoff grows by half with each failed attempt from 1 s, jittered by up to half: after
    // 32 s even the slowest attempts have failed six times, and the next waits 11.4 s or more
    // (give or take its jitter).
    pause(32s);
    const auto back = Clock::now();
    server.relay().setRefusing(false);
    EXPECT_EQ(expectAdd("token-1", 20s), listened);
    const auto added = Clock::now();
    const auto reconnected = server.relay().lastRelayedAt();
    ASSERT_GT(reconnected, back);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(added - reconnected);
    EXPECT_LT(wait, 1s) << "from the connection back to the stream: " << printed(wait)
                        << "; from the server back to the connection: "
                        << printed(std::chrono::duration_cast<std::chrono::milliseconds>(reconnected - back));
    server.send(documentChange(doc("b"), 9, {listened}));
    server.send(targetChange(v1::TargetChange::CURRENT, {listened}, "token-2"));
    server.send(globalNoChange(200));
    EXPECT_EQ(nextArray(listening.recorder, 2), (Ids{"b", "a"}));
    EXPECT_LT(since(reconnected), 1500ms) << "delivered after the connection came back";
    ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 3; }));
    EXPECT_EQ(listening.offline, (std::vector<bool>{false, true, false}));
}

// A network that comes and goes (refused and cut for half of each 400 ms) while every stream that
// gets through brings its result at once: the first return after the outage goes at once, the
// others wait for the backoff, which none of the streams resets (none stays up for the health
// bound), so 20 s of flapping cost a few streams rather than one per flap, and offline is reported
// once.
TEST_F(ListenConnection, FlappingNetworkMeetsTheBackoff) {
    Listening listening(server, requests, Bounds{});
    startCurrent(listening);
    const int streams = server.streamsOpened();
    std::atomic<bool> flapping{true};
    std::thread flap([&] {
        while (flapping) {
            server.relay().setRefusing(true);
            server.relay().dropConnections();
            std::this_thread::sleep_for(200ms);
            server.relay().setRefusing(false);
            std::this_thread::sleep_for(200ms);
        }
    });
    const auto start = Clock::now();
    while (Clock::now() - start < 20s) {
        if (auto request = server.nextRequest(100ms); request && request->has_add_target())
            openWith(request->add_target().target_id(), {{"a", 5}}, "token-1");
        pause(1ms); // the client's callbacks
    }
    flapping = false;
    flap.join();
    const int opened = server.streamsOpened() - streams;
    RecordProperty("streamsOpened", opened);
    // The backoff's steps from 1 s, each jittered down to half, fit seven attempts in 20 s.
    EXPECT_LE(opened, 10) << opened << " streams in 20 s";
    pause(300ms);
    EXPECT_EQ(listening.offline, (std::vector<bool>{false, true})) << "reported once, kept";
}

// The server refuses the listen for good on a reconnect, with a REMOVE that carries the cause or
// by ending the stream with a final status: the listener hears the error, and offline follows the
// connection, which answered, rather than staying reported.
TEST_F(ListenConnection, RefusalOnAReconnectEndsTheOfflineReport) {
    const struct {
        const char* name;
        bool byRemove;
    } cases[] = {
        {"a REMOVE with a cause", true},
        {"the stream ended with a final status", false},
    };
    const std::string denied = "Missing or insufficient permissions.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listening listening(server, requests, Bounds{});
        startCurrent(listening);
        server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
        EXPECT_EQ(expectAdd("token-1"), listened);
        if (c.byRemove)
            server.send(removeWithCause(listened, 7, denied));
        else
            server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
        ASSERT_TRUE(waitUntil([&] { return listening.recorder.errors() == 1; }));
        EXPECT_EQ(listening.recorder.received.back().error().code, ErrorCode::permissionDenied);
        ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 3; })) << "offline kept";
        EXPECT_EQ(listening.offline, (std::vector<bool>{false, true, false}));
        settle();
    }
}

// A server (or a middlebox) that answers each new stream's target, or even brings its result, and
// then breaks it, or stalls, meets a growing spacing of attempts and one steady offline report,
// however it breaks; a list a stream brings is shown at once all the same. The first stream that
// stays up past its result for the health bound clears offline.
enum class Break { endsTheStream, unreadableMessage, cutsTheConnection, stalls };

struct Breaking {
    Break how;
    bool afterTheResult; // each new stream brings its result first (a new list), then breaks
};

void PrintTo(const Breaking& breaking, std::ostream* out) {
    *out << static_cast<int>(breaking.how) << (breaking.afterTheResult ? " after the result" : "");
}

class ListenAgainstABreakingServer : public ListenConnection,
                                     public ::testing::WithParamInterface<Breaking> {};

TEST_P(ListenAgainstABreakingServer, SpacingGrowsAndOfflineIsReportedOnce) {
    const auto [how, afterTheResult] = GetParam();
    const Bounds bounds{defaultListenIdleCheckAfter, defaultListenCheckDeadline, 500ms, 1s};
    Listening listening(server, requests, bounds);
    startCurrent(listening);
    const int connections = server.relay().connectionsRelayed();
    const auto breakIt = [&] {
        switch (how) {
        case Break::endsTheStream:
            server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "broken"));
            break;
        case Break::unreadableMessage: {
            const auto bytes = documentChange(doc("b"), 9, {listened}).SerializeAsString();
            server.sendBytes(bytes.substr(0, bytes.size() - 4));
            break;
        }
        case Break::cutsTheConnection:
            server.relay().dropConnections();
            break;
        case Break::stalls:
            break; // the silence watch ends it
        }
    };
    // The working stream breaks first, then each new one after its target's ADD (or its result).
    if (how == Break::stalls)
        server.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "broken"));
    else
        breakIt();
    constexpr int attempts = 5;
    for (int i = 0; i < attempts; ++i) {
        ASSERT_EQ(expectAdd("token-1", 30s), listened) << "attempt " << i;
        if (afterTheResult) {
            openWith(listened, {{"a", 10 + i}}, "token-1"); // a new score: a new list
            EXPECT_EQ(nextArray(listening.recorder, 2 + i), (Ids{"a"})) << "shown at once";
        } else {
            server.send(targetChange(v1::TargetChange::ADD, {listened}));
        }
        pause(50ms);
        breakIt();
    }
    const auto opened = server.streamOpenTimes();
    ASSERT_GE(opened.size(), static_cast<std::size_t>(attempts + 1));
    std::vector<std::chrono::milliseconds> spacing;
    for (std::size_t i = opened.size() - attempts + 1; i < opened.size(); ++i)
        spacing.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(opened[i] - opened[i - 1]));
    std::string printedSpacing;
    for (const auto gap : spacing)
        printedSpacing += printed(gap) + " ";
    // Without growth every attempt follows the last within 1.5 s (the first step of the backoff
    // with its jitter) plus the break; with it, the gaps are the backoff's second to fifth steps,
    // and the last one, 5.1 s, is jittered down to 2.5 s at the least.
    const auto breakTakes = how == Break::stalls ? bounds.silenceLimit : 0ms;
    EXPECT_GT(spacing.back(), breakTakes + 2s) << printedSpacing;
    EXPECT_EQ(listening.offline, (std::vector<bool>{false, true})) << "reported once, kept";
    if (how == Break::stalls) {
        EXPECT_GT(server.relay().connectionsRelayed(), connections) << "silent: a new connection";
    }

    // A stream that brings its result and stays up is back.
    EXPECT_EQ(expectAdd("token-1", 30s), listened);
    const auto answered = Clock::now();
    openWith(listened, {{"a", 5}, {"b", 9}}, "token-2");
    EXPECT_EQ(nextArray(listening.recorder, afterTheResult ? 2 + attempts : 2), (Ids{"b", "a"}));
    ASSERT_TRUE(waitUntil([&] { return listening.offline.size() >= 3; }));
    EXPECT_EQ(listening.offline, (std::vector<bool>{false, true, false}));
    EXPECT_GE(listening.offlineChanged[2] - answered, bounds.healthyAfter) << "cleared once it stayed up";
    EXPECT_EQ(listening.recorder.errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, ListenAgainstABreakingServer,
    ::testing::Values(Breaking{Break::endsTheStream, false}, Breaking{Break::unreadableMessage, false},
                      Breaking{Break::cutsTheConnection, false}, Breaking{Break::stalls, false},
                      Breaking{Break::endsTheStream, true}, Breaking{Break::unreadableMessage, true},
                      Breaking{Break::cutsTheConnection, true}),
    [](const ::testing::TestParamInfo<Breaking>& param) {
        std::string name;
        switch (param.param.how) {
        case Break::endsTheStream:
            name = "EndsTheStream";
            break;
        case Break::unreadableMessage:
            name = "UnreadableMessage";
            break;
        case Break::cutsTheConnection:
            name = "CutsTheConnection";
            break;
        case Break::stalls:
            name = "Stalls";
            break;
        }
        return name + (param.param.afterTheResult ? "AfterTheResult" : "");
    });
