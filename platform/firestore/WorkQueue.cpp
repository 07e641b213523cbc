/*
 * Runs posted tasks on one worker thread in (due time, id) order. post and postAfter insert under
 * the mutex and wake the worker. run waits for the earliest entry to fall due and executes it with
 * the lock released. stop marks the queue stopped, discards pending tasks and ends the thread.
 */
#include "platform/firestore/WorkQueue.h"

namespace velmor::firestore::detail {

// The thread starts in the initializer list; thread_ is declared last, so the mutex, flag and map
// exist before run() first touches them.
WorkQueue::WorkQueue() : thread_([this] { run(); }) {}

WorkQueue::~WorkQueue() {
    stop();
}

void WorkQueue::post(std::function<void()> task) {
    postAfter(std::chrono::milliseconds(0), std::move(task));
}

std::uint64_t WorkQueue::postAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return 0;
    const auto id = nextId_++;
    // A zero or negative delay maps to time_point::min(), so such tasks sort ahead of every
    // delayed one and among themselves by id, i.e. in posting order.
    const auto due = delay.count() <= 0 ? Clock::time_point::min() : Clock::now() + delay;
    tasks_.emplace(std::make_pair(due, id), std::move(task));
    // Wakes the worker so it re-reads the earliest due time; a new task due sooner cuts its
    // current wait short.
    wake_.notify_one();
    return id;
}

void WorkQueue::cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // The map is keyed by (due, id), so finding an id needs a linear scan; an id that already ran,
    // was dropped or is 0 matches nothing and is ignored.
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->first.second == id) {
            tasks_.erase(it);
            return;
        }
    }
}

void WorkQueue::stop() {
    // Pending tasks are moved here and destroyed when stop returns, after the mutex is released,
    // so their captured state is not torn down under the lock.
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        // A repeated stop, such as the destructor's after an explicit one, returns at once once
        // the thread was joined or detached.
        if (stopped_ && !thread_.joinable())
            return;
        stopped_ = true;
        dropped.swap(tasks_);
        wake_.notify_one();
    }
    if (!thread_.joinable())
        return;
    // Called from the worker itself, join would wait on its own thread, so it detaches instead;
    // run sees stopped_ and leaves after the current task returns.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void WorkQueue::run() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto due = tasks_.begin()->first.first;
        if (due > Clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        auto task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        // The lock is released while the task runs, so the task may post or cancel; it is reset
        // before relocking so its captures are destroyed outside the lock too.
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

} // namespace velmor::firestore::detail
