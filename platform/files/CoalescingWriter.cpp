#include "platform/files/CoalescingWriter.h"

namespace velmor::files {

namespace {

CoalescingWriter::Durability moreDurable(CoalescingWriter::Durability a, CoalescingWriter::Durability b) {
    using Durability = CoalescingWriter::Durability;
    return a == Durability::onDisk || b == Durability::onDisk ? Durability::onDisk : Durability::handedOver;
}

} // namespace

CoalescingWriter::CoalescingWriter(std::chrono::milliseconds spacing)
    : spacing_(spacing), thread_([this] { loop(); }) {}

CoalescingWriter::~CoalescingWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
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
        if (it == waiting_.end())
            return;
        it->soon = true;
    }
    changed_.notify_all();
}

void CoalescingWriter::discardWaiting() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    order_.clear();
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
    ++flushers_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return order_.empty() && jobs_.empty() && !busy_; });
    --flushers_;
}

bool CoalescingWriter::takeDue(Job& job, QString& file, Clock::time_point& wakeAt) {
    const Clock::time_point now = Clock::now();
    wakeAt = Clock::time_point::max();
    const bool allAtOnce = stopping_ || flushers_ > 0;
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        const Waiting& waiting = waiting_[*it];
        Clock::time_point due = now;
        const auto last = lastStart_.constFind(*it);
        if (!allAtOnce && !waiting.soon && last != lastStart_.constEnd())
            due = std::max(now, *last + spacing_);
        if (due <= now) {
            file = *it;
            Waiting taken = waiting_.take(file);
            job = [write = std::move(taken.job), durability = taken.durability] { write(durability); };
            order_.erase(it);
            return true;
        }
        wakeAt = std::min(wakeAt, due);
    }
    return false;
}

void CoalescingWriter::loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        Job job;
        QString file;
        Clock::time_point wakeAt;
        if (!jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
        } else if (takeDue(job, file, wakeAt)) {
            lastStart_.insert(file, Clock::now());
        } else if (order_.empty()) {
            if (stopping_)
                return;
            changed_.wait(lock);
            continue;
        } else {
            changed_.wait_until(lock, wakeAt);
            continue;
        }
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace velmor::files
