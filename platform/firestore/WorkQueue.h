#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace velmor::firestore::detail {

// A worker thread running posted tasks one at a time, in order, plus delayed tasks.
// After stop() nothing runs any more and later posts are dropped, so tasks may refer to
// the object that owns the queue.
class WorkQueue {
public:
    using Clock = std::chrono::steady_clock;

    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> task);
    // Returns an id for cancel(); ids are never 0.
    std::uint64_t postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    void cancel(std::uint64_t id);
    // Waits for the running task to end; pending tasks are dropped. Not from a task.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::uint64_t nextId_ = 1;
    // Keyed by (due time, id), so immediate tasks keep their order.
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> tasks_;
    std::thread thread_;
};

} // namespace velmor::firestore::detail
