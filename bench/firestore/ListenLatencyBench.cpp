// Time from a write on the emulator to the written value in a listener's array.
#include "platform/firestore/Client.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>

using namespace velmor::firestore;

namespace {

// The benchmark thread's own executor: callbacks queue up and run when it waits.
class CallbackQueue {
public:
    // Called from the client's executor on whatever thread delivers a callback; the lock guards
    // only the queue, and notify_one wakes the benchmark thread if it is waiting in runUntil.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        wake_.notify_one();
    }
    // Runs queued callbacks on the calling thread until done() holds; false when the timeout
    // passes first. done() is checked before each wait, so a condition that already holds returns
    // true without running anything.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::seconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock lock(mutex_);
            // The deadline covers the whole call, not each callback: wait_until with a predicate
            // returns false only when it is reached with the queue still empty.
            if (!wake_.wait_until(lock, deadline, [&] { return !work_.empty(); }))
                return false;
            auto work = std::move(work_.front());
            work_.pop_front();
            // Unlocked before running, so a callback that posts more work to this queue does not
            // deadlock on the non-recursive mutex.
            lock.unlock();
            work();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
};

ClientSettings settings(CallbackQueue& queue) {
    ClientSettings s;
    // A new project id per run, so documents from earlier runs, such as a high-scoring "top", are
    // absent from the query.
    s.projectId = "demo-bench-" + std::to_string(std::random_device{}());
    const char* host = std::getenv("VELMOR_FIRESTORE_EMULATOR");
    s.endpoint = host ? host : "127.0.0.1:18085";
    s.useTls = false;
    s.tokenSource = [](TokenCallback callback) { callback(std::string("owner")); };
    // Captures the queue by reference; in writeToListener the queue is declared before the client,
    // so it outlives every callback the client posts.
    s.executor = [&queue](std::function<void()> work) { queue.post(std::move(work)); };
    return s;
}

void writeToListener(benchmark::State& state) {
    CallbackQueue queue;
    Client client(settings(queue));
    const auto documents = state.range(0);
    std::vector<Write> seed;
    for (std::int64_t i = 0; i < documents; ++i)
        seed.push_back(
            Write::set("events/E/requests/r" + std::to_string(i), {{"score", i}, {"title", "Song"}}));
    bool seeded = false;
    client.commit(seed, [&](Result<void> r) { seeded = r.ok(); });
    if (!queue.runUntil([&] { return seeded; })) {
        state.SkipWithError("emulator not reachable");
        return;
    }

    // Stays -1 until a snapshot carries an integer score in its first document; a score of another
    // type also resets it to -1.
    std::int64_t latest = -1;
    auto registration = client.addSnapshotListener(
        Query("events/E/requests").orderBy("score", true).limit(200), [&](Result<QuerySnapshot> result) {
            if (!result || result->documents.empty())
                return;
            const auto* score = result->documents.front().data.at("score").get<std::int64_t>();
            latest = score ? *score : -1;
        });
    queue.runUntil([&] { return latest >= 0; });

    // Each written value exceeds every seeded score (0 to documents − 1) and every earlier value,
    // so an iteration ends when the listener's first document carries it. With 200 documents the
    // first write is 1201.
    std::int64_t next = documents + 1000;
    for (auto _ : state) {
        const auto value = ++next;
        client.commit({Write::merge("events/E/requests/top", {{"score", value}})}, [](Result<void>) {});
        if (!queue.runUntil([&] { return latest == value; })) {
            state.SkipWithError("no snapshot with the write");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Wall-clock time, since the thread spends most of each iteration blocked waiting for the
// snapshot.
BENCHMARK(writeToListener)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
