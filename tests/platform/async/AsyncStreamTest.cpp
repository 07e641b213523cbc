/*
 * Tests the async stream helpers. The stream hands a producer Continuation to its constructor
 * callback, and that callback runs during construction. The producer yields values and finishes,
 * while a coroutine pulls them with next until it gets an empty optional. The tests check the
 * order of buffered and live values, and that cancellation or destruction runs the termination
 * handler once. They also check that cancellableSleep reports whether it ran to completion and
 * that giveWay lets queued Qt events run. QCoro::waitFor spins the event loop, so QTimer callbacks
 * fire while a task is pending.
 */
#include "platform/async/AsyncStream.h"

#include "platform/async/GiveWay.h"

#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace std::chrono_literals;
using velmor::AsyncStream;
using velmor::CancellationToken;

namespace {

// Collects every value until next returns an empty optional, which happens on finish or once the
// token is cancelled; the vector reaches the caller only after the loop ends.
QCoro::Task<std::vector<int>> drain(AsyncStream<int>& stream, CancellationToken token) {
    std::vector<int> seen;
    while (auto value = co_await stream.next(token))
        seen.push_back(*value);
    co_return seen;
}

} // namespace

// Values yielded before and while the consumer waits arrive in order; finish ends the loop.
TEST(AsyncStream, DeliversBufferedAndLiveValuesInOrder) {
    AsyncStream<int>::Continuation* producer = nullptr;
    std::optional<AsyncStream<int>::Continuation> kept;
    // The callback has already run when the constructor returns, so kept holds the continuation on
    // the next line; the pointer lets the timer lambda use that same copy.
    AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) { kept = c; });
    producer = &*kept;
    producer->yield(1);
    producer->yield(2);
    // Values 1 and 2 were yielded before any consumer existed, so the stream must have buffered
    // them; 3 arrives after drain started, 4 from the event loop.
    auto task = drain(stream, {});
    producer->yield(3);
    // The timer fires only while waitFor spins the loop, so 4 arrives while the consumer is
    // suspended in next.
    QTimer::singleShot(5, [&] {
        producer->yield(4);
        producer->finish();
    });
    EXPECT_EQ(QCoro::waitFor(task), (std::vector<int>{1, 2, 3, 4}));
}

// Cancelling the consumer ends its loop, runs the termination handler once and drops later values.
TEST(AsyncStream, CancellationTerminatesOnceAndDropsLaterValues) {
    int terminations = 0;
    std::optional<AsyncStream<int>::Continuation> producer;
    AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) {
        c.setOnTermination([&] { ++terminations; });
        producer = c;
    });
    CancellationToken token;
    // drain takes the token by value, yet the cancel below still ends its loop, so copies of a
    // token share one cancellation state.
    auto task = drain(stream, token);
    producer->yield(7);
    QTimer::singleShot(5, [&] {
        // Cancel comes before yield(8), so 8 must be dropped and the result stays {7}.
        token.cancel();
        producer->yield(8);
    });
    EXPECT_EQ(QCoro::waitFor(task), (std::vector<int>{7}));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(producer->isTerminated());
}

// Destroying the stream is what removes the listener.
TEST(AsyncStream, DestructionRunsTerminationHandler) {
    int terminations = 0;
    std::optional<AsyncStream<int>::Continuation> producer;
    {
        // No consumer ever attaches; leaving this block destroys the stream, and that alone must
        // run the handler.
        AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) {
            c.setOnTermination([&] { ++terminations; });
            producer = c;
        });
    }
    EXPECT_EQ(terminations, 1);
    producer->yield(1); // no effect, no crash
}

TEST(CancellableSleep, CompletesOrEndsEarlyOnCancel) {
    EXPECT_TRUE(QCoro::waitFor(velmor::cancellableSleep(5ms, {})));
    CancellationToken token;
    QTimer::singleShot(5, [&] { token.cancel(); });
    const auto start = std::chrono::steady_clock::now();
    // The 10 s sleep is cancelled after about 5 ms and returns false; the 5 s bound shows it ended
    // early rather than running out.
    EXPECT_FALSE(QCoro::waitFor(velmor::cancellableSleep(10s, token)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The token is already cancelled, so even a short sleep returns false.
    EXPECT_FALSE(QCoro::waitFor(velmor::cancellableSleep(5ms, token)));
}

TEST(GiveWay, LetsQueuedEventsRunFirst) {
    bool ran = false;
    auto task = [&]() -> QCoro::Task<bool> {
        // A zero-delay timer is queued behind current work; ran is read only after two giveWay
        // awaits, so the test passes only if the queued event ran during them.
        QTimer::singleShot(0, [&] { ran = true; });
        co_await velmor::giveWay();
        co_await velmor::giveWay();
        co_return ran;
    }();
    EXPECT_TRUE(QCoro::waitFor(task));
}
