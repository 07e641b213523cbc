#pragma once

#include "workspace/MatchCacheFileReading.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The reading of the match-cache files the first lookup of a run listed. The looked-up event's
// own file is read at once, on the store's thread, and the others after it on threads of their
// own, in the background, so that the lookup waits for one file and not for the DJ's whole
// history. The store takes each reading in when it wants it: the one of an event it looks up
// (read on the store's thread when no other thread has begun it, else waited for: that file
// alone), and the others in listing order as they are done. Each file is read at most once.
// Thread-safe.
namespace velmor::matchcachefiles {

class FolderReading {
public:
    // Told of each file about to be read, on the thread that reads it, which waits for it to
    // return (tests hold a reading there).
    using ReadingHandler = std::function<void(const QString& eventId)>;

    struct Taken {
        QString eventId;
        QString path;
        FileReading reading;
    };

    FolderReading() = default;
    ~FolderReading(); // stop()
    FolderReading(const FolderReading&) = delete;
    FolderReading& operator=(const FolderReading&) = delete;

    // Set before `list`.
    void setReadingHandler(ReadingHandler handler) { handler_ = std::move(handler); }

    // The files to read, the events' ids and paths in listing order. Once.
    void list(const QStringList& eventIds, const QStringList& paths);
    // The files nobody has begun begin to be read, largest first, on `threads` threads of
    // their own; `onRead` is called on such a thread after each file it read. Once.
    void startInBackground(int threads, std::function<void()> onRead);

    // The event's reading, unless it was taken before or the event was not listed: read on this
    // thread when nobody has begun it, else waited for.
    std::optional<Taken> take(const QString& eventId);
    // The readings done and not taken yet, in listing order, up to the first one not done.
    std::vector<Taken> takeDone();
    // Every reading not taken yet, in listing order: the files nobody has begun are read on this
    // thread beside the background threads, and each is waited for.
    std::vector<Taken> takeAll();
    // Waits until every file is read (or, once stopped, until nothing is being read).
    void waitUntilRead();
    // Whether every listed file was taken.
    bool isFinished() const;

    // No file is begun in the background any more; waits for the threads, which end with the
    // file each is reading (the program quits).
    void stop();

private:
    enum class State { queued, reading, read, taken };
    struct Slot {
        QString eventId;
        QString path;
        State state = State::queued;
        FileReading reading;
        std::exception_ptr failure; // thrown where the reading is taken
    };

    // With the lock held: the slot taken, its reading moved out.
    Taken takeSlot(Slot& slot);
    // Reads the slot claimed (state reading) with the lock released; the lock is held again
    // when it returns.
    void readClaimed(Slot& slot, std::unique_lock<std::mutex>& lock);
    void workInBackground();

    ReadingHandler handler_;
    std::function<void()> onRead_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;               // in listing order
    QHash<QString, std::size_t> slotOf_;    // by event id
    std::vector<std::size_t> largestFirst_; // the order the background threads take
    std::size_t nextInBackground_ = 0;      // into largestFirst_
    std::size_t front_ = 0;                 // the first slot in listing order not taken
    std::size_t takenCount_ = 0;
    bool stopped_ = false;

    std::vector<std::jthread> threads_;
};

} // namespace velmor::matchcachefiles
