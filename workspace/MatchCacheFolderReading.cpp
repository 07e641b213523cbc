/*
 * Reads a folder's worth of match-cache files on worker threads while the store takes the results
 * on its own thread. Each file has a Slot that moves from queued to reading to read to taken under
 * one mutex, and a condition variable is woken whenever a slot finishes reading or reading stops.
 * list fills the slots first. Workers then claim queued slots largest file first, while take reads
 * a wanted file at once on the caller's thread if no worker has claimed it, and takeDone and
 * takeAll hand results out in listing order.
 */
#include "workspace/MatchCacheFolderReading.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>

namespace velmor::matchcachefiles {

FolderReading::~FolderReading() {
    stop();
}

// eventIds and paths are paired by index; slotOf_ maps each event's id to its slot.
void FolderReading::list(const QStringList& eventIds, const QStringList& paths) {
    const std::lock_guard lock(mutex_);
    slots_.resize(static_cast<std::size_t>(eventIds.size()));
    std::vector<qint64> sizes;
    sizes.reserve(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].eventId = eventIds[static_cast<qsizetype>(i)];
        slots_[i].path = paths[static_cast<qsizetype>(i)];
        slotOf_.insert(slots_[i].eventId, i);
        // QFileInfo gives 0 for a missing file, so such a file sorts last.
        sizes.push_back(QFileInfo(slots_[i].path).size());
    }
    // The largest first: the small ones then fill in beside the large, and no thread is left
    // with a large one when the others are done.
    largestFirst_.resize(slots_.size());
    std::iota(largestFirst_.begin(), largestFirst_.end(), std::size_t{0});
    // stable_sort keeps files of equal size in listing order.
    std::stable_sort(largestFirst_.begin(), largestFirst_.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
}

void FolderReading::startInBackground(int threads, std::function<void()> onRead) {
    const std::lock_guard lock(mutex_);
    if (stopped_ || !threads_.empty())
        return;
    onRead_ = std::move(onRead);
    std::size_t waiting = 0;
    for (const Slot& slot : slots_)
        waiting += slot.state == State::queued ? 1 : 0;
    // At least one thread, but never more than there are queued files: asking for 8 with 3 queued
    // starts 3.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(threads, 1)), waiting);
    for (std::size_t i = 0; i < count; ++i)
        threads_.emplace_back([this] { workInBackground(); });
}

FolderReading::Taken FolderReading::takeSlot(Slot& slot) {
    slot.state = State::taken;
    ++takenCount_;
    // A failure caught on a worker is thrown here, on the taking thread, after the slot is already
    // marked taken.
    if (slot.failure)
        std::rethrow_exception(std::exchange(slot.failure, nullptr));
    return {slot.eventId, slot.path, std::move(slot.reading)};
}

void FolderReading::readClaimed(Slot& slot, std::unique_lock<std::mutex>& lock) {
    // Called with the lock held and the slot already set to reading, which keeps every other
    // thread off it while the lock is released for the file's work.
    lock.unlock();
    FileReading reading;
    std::exception_ptr failure;
    try {
        if (handler_)
            handler_(slot.eventId);
        reading = readFile(slot.path);
    } catch (...) {
        // Thrown where the reading is taken, on the store's thread, as if it had failed there.
        failure = std::current_exception();
    }
    lock.lock();
    slot.reading = std::move(reading);
    slot.failure = failure;
    slot.state = State::read;
    // Wakes take, takeAll and waitUntilRead, any of which may be waiting on this slot.
    changed_.notify_all();
}

void FolderReading::workInBackground() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        // nextInBackground_ is shared by all workers and skips slots that take or takeAll have
        // already claimed.
        while (nextInBackground_ < largestFirst_.size() &&
               slots_[largestFirst_[nextInBackground_]].state != State::queued)
            ++nextInBackground_;
        if (nextInBackground_ == largestFirst_.size())
            return;
        Slot& slot = slots_[largestFirst_[nextInBackground_++]];
        slot.state = State::reading;
        readClaimed(slot, lock);
        // onRead_ runs unlocked, so it may call back into this object.
        lock.unlock();
        onRead_();
        lock.lock();
    }
}

std::optional<FolderReading::Taken> FolderReading::take(const QString& eventId) {
    std::unique_lock lock(mutex_);
    const auto found = slotOf_.constFind(eventId);
    if (found == slotOf_.constEnd())
        return std::nullopt;
    Slot& slot = slots_[*found];
    // Not yet claimed, so it is read at once on this thread rather than waiting for a worker.
    if (slot.state == State::queued) {
        slot.state = State::reading;
        readClaimed(slot, lock);
    }
    changed_.wait(lock, [&slot] { return slot.state != State::reading; });
    // A slot that was already taken gives nothing a second time.
    if (slot.state != State::read)
        return std::nullopt;
    return takeSlot(slot);
}

std::vector<FolderReading::Taken> FolderReading::takeDone() {
    std::vector<Taken> done;
    const std::lock_guard lock(mutex_);
    // front_ only moves forward: results go out in listing order, skipping slots that take already
    // handed out, and stop at the first slot not yet read. With states read, taken, reading, it
    // returns the first and stops at the third.
    for (; front_ < slots_.size(); ++front_) {
        Slot& slot = slots_[front_];
        if (slot.state == State::read)
            done.push_back(takeSlot(slot));
        else if (slot.state != State::taken)
            break;
    }
    return done;
}

std::vector<FolderReading::Taken> FolderReading::takeAll() {
    {
        std::unique_lock lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.state == State::queued) {
                slot.state = State::reading;
                readClaimed(slot, lock);
            }
        }
        // Waits for files the workers are still reading; the lock is released before takeDone,
        // which locks the mutex again.
        changed_.wait(lock, [this] {
            return std::none_of(slots_.begin(), slots_.end(),
                                [](const Slot& slot) { return slot.state == State::reading; });
        });
    }
    return takeDone();
}

void FolderReading::waitUntilRead() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return std::all_of(slots_.begin(), slots_.end(), [this](const Slot& slot) {
            // After stop no worker will claim a queued slot, so such slots count as done instead
            // of being waited on forever.
            return slot.state == State::read || slot.state == State::taken ||
                   (stopped_ && slot.state == State::queued);
        });
    });
}

bool FolderReading::isFinished() const {
    const std::lock_guard lock(mutex_);
    return takenCount_ == slots_.size();
}

void FolderReading::stop() {
    std::vector<std::jthread> threads;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        // The threads are joined outside the lock, because a worker must take the mutex to see
        // stopped_ and return.
        threads.swap(threads_);
        changed_.notify_all();
    }
    threads.clear(); // joined
}

} // namespace velmor::matchcachefiles
