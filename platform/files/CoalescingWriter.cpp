/*
 * Runs file writes and other jobs on one background thread, keeping at most one waiting write per
 * file: a newer write replaces the older one's job and keeps the more durable of the two
 * durabilities. The thread takes plain jobs first, then the first due write in the order files
 * were queued. Writes to one file start no sooner than a spacing after that file's last start,
 * unless asked for soon. A failed write waits to be retried after the retry period, or by the next
 * flush or the destruction. A flush blocks until no job waits, nothing runs, and only writes that
 * failed since it began remain.
 */
#include "platform/files/CoalescingWriter.h"

#include <algorithm>

namespace velmor::files {

namespace {

CoalescingWriter::Durability moreDurable(CoalescingWriter::Durability a, CoalescingWriter::Durability b) {
    using Durability = CoalescingWriter::Durability;
    return a == Durability::onDisk || b == Durability::onDisk ? Durability::onDisk : Durability::handedOver;
}

} // namespace

// The thread starts here and runs loop until the destructor stops it.
CoalescingWriter::CoalescingWriter(std::chrono::milliseconds spacing,
                                   std::optional<std::chrono::milliseconds> retryPeriod)
    : spacing_(spacing), retryPeriod_(retryPeriod), thread_([this] { loop(); }) {}

CoalescingWriter::~CoalescingWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Raising rounds_ with stopping_ gives every failed write one last try, since takeDue
        // retries a failed write once per round begun after its failure; join then waits until
        // nothing due is left.
        ++rounds_;
    }
    changed_.notify_all();
    thread_.join();
}

void CoalescingWriter::write(const QString& file, Write job, Durability durability) {
    {
        std::lock_guard lock(mutex_);
        auto it = waiting_.find(file);
        if (it != waiting_.end()) {
            it->job = std::move(job);
            it->durability = moreDurable(it->durability, durability);
            // A replacing job clears the failed mark, so it is spaced like a fresh write rather
            // than kept for a retry.
            it->failed = false;
        } else {
            waiting_.insert(file, Waiting{std::move(job), durability, false});
            order_.push_back(file);
        }
    }
    changed_.notify_all();
}

void CoalescingWriter::writeSoon(const QString& file) {
    {
        std::lock_guard lock(mutex_);
        auto it = waiting_.find(file);
        // Only a write already waiting can be hurried; for any other file this does nothing.
        if (it == waiting_.end())
            return;
        it->soon = true;
        it->failed = false;
    }
    changed_.notify_all();
}

void CoalescingWriter::discardWaiting() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    order_.clear();
    // The raised count tells settle that a write running right now lost its entry, so a failure
    // does not put it back.
    ++discards_;
}

void CoalescingWriter::run(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void CoalescingWriter::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t round = ++rounds_;
    ++flushers_;
    changed_.notify_all();
    // Raising flushers_ makes takeDue ignore spacing. The wait ends once writes that failed before
    // this round have been tried again, because onlyFailedSince only accepts failures recorded in
    // this round or later.
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_ && onlyFailedSince(round); });
    --flushers_;
}

bool CoalescingWriter::onlyFailedSince(std::uint64_t round) const {
    // True when nothing waits, so a flush with an empty map ends as soon as the thread is idle.
    return std::all_of(waiting_.cbegin(), waiting_.cend(), [round](const Waiting& waiting) {
        return waiting.failed && waiting.failedInRound >= round;
    });
}

std::chrono::milliseconds CoalescingWriter::failingSpacing() const {
    // A write asked for never waits longer than the retry it replaces would have.
    return retryPeriod_ ? std::min(spacing_, *retryPeriod_) : spacing_;
}

bool CoalescingWriter::takeDue(Waiting& write, QString& file, Clock::time_point& wakeAt) {
    const Clock::time_point now = Clock::now();
    wakeAt = Clock::time_point::max();
    // While stopping or flushing, spacing is ignored and every write that has not failed is due at
    // once.
    const bool allAtOnce = stopping_ || flushers_ > 0;
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        const Waiting& waiting = waiting_[*it];
        Clock::time_point due = now;
        const auto last = lastStart_.constFind(*it);
        if (waiting.failed) {
            // Once by each flush (or the destruction) begun since it failed; otherwise on its
            // own, a retry period after its attempt, while the writer is not ending.
            if (!allAtOnce || waiting.failedInRound == rounds_) {
                // Reached when no flush is pending or the write already failed in the current
                // round. Without a retry period, while stopping, or with no recorded start, it
                // waits for a flush. Otherwise a 5 s retry period after a start at t makes it due
                // at t + 5 s.
                if (!retryPeriod_ || stopping_ || last == lastStart_.constEnd())
                    continue;
                due = std::max(now, *last + *retryPeriod_);
            }
        } else if (!allAtOnce) {
            const bool failing = failing_.contains(*it);
            // A write marked soon skips spacing, except while its file's last attempt failed; then
            // failingSpacing still applies.
            const bool spaced = !waiting.soon || failing;
            if (spaced && last != lastStart_.constEnd())
                due = std::max(now, *last + (failing ? failingSpacing() : spacing_));
        }
        if (due <= now) {
            file = *it;
            write = waiting_.take(file);
            order_.erase(it);
            return true;
        }
        // wakeAt ends as the earliest due time of the writes not yet due, and stays max when only
        // failed writes without a timed retry wait.
        wakeAt = std::min(wakeAt, due);
    }
    return false;
}

void CoalescingWriter::settle(const QString& file, Waiting write, bool written,
                              std::uint64_t discardsBefore) {
    // Called with the lock held after the attempt; success clears the file's failing mark, which
    // otherwise shortens its spacing and is reported to the next attempt.
    if (written) {
        failing_.remove(file);
        return;
    }
    failing_.insert(file);
    if (discards_ != discardsBefore)
        return; // its entry is gone
    const auto newer = waiting_.find(file);
    if (newer != waiting_.end()) {
        // A newer write of the file stands for this one too.
        newer->durability = moreDurable(newer->durability, write.durability);
        return;
    }
    write.soon = false;
    write.failed = true;
    // Marked as failed in the current round, so a flush already under way does not take it again,
    // and that flush's onlyFailedSince check accepts it.
    write.failedInRound = rounds_;
    waiting_.insert(file, std::move(write));
    order_.push_back(file);
}

void CoalescingWriter::loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        Job job;
        Waiting write;
        QString file;
        Clock::time_point wakeAt;
        // Plain jobs always run before any write, in the order they were given.
        if (!jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
        } else if (takeDue(write, file, wakeAt)) {
            // Spacing and retry periods count from the start of an attempt, not its end.
            lastStart_.insert(file, Clock::now());
        } else if (wakeAt == Clock::time_point::max()) {
            // Nothing waits, or only failed writes that wait for a reason to be tried.
            if (stopping_)
                return;
            changed_.wait(lock);
            continue;
        } else {
            changed_.wait_until(lock, wakeAt);
            continue;
        }
        // busy_ keeps a flush waiting while a job or write runs with the lock released.
        busy_ = true;
        if (job) {
            lock.unlock();
            job();
            lock.lock();
        } else {
            // Both values are read before unlocking: the attempt learns whether the file's last
            // write failed, and the discard count is compared in settle afterwards.
            const Attempt attempt{write.durability, failing_.contains(file)};
            const std::uint64_t discards = discards_;
            lock.unlock();
            const bool written = write.job(attempt);
            lock.lock();
            settle(file, std::move(write), written, discards);
        }
        busy_ = false;
        // Wakes any flush so it checks its condition again.
        changed_.notify_all();
    }
}

} // namespace velmor::files
