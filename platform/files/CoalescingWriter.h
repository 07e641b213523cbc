#pragma once

#include "platform/files/AtomicFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmor::files {

// The retry period of the program's stores (its settings, its match cache): what the user
// decided is on the disk a few seconds after the disk takes it again.
inline constexpr std::chrono::milliseconds failedWriteRetry{5'000};

// Writes files on a thread of its own, the newest state of each file only. A write asked for
// while the same file's last write still runs, or sooner than `spacing` after that one began,
// waits; a later write of the same file replaces the waiting one. So a file has at most one
// write in flight and one waiting, a burst of changes costs one or two writes, and a busy
// file is written at most once per spacing. Files are written in the order in which their
// writes began to wait. A write is made as durable as the most durable of the writes it
// stands for, so a change that must survive a power cut is not handed over because a later
// one replaced it.
//
// A write that fails (a full disk, an I/O error) stays waiting: it goes with the next write
// asked for of its file (which replaces it), with writeSoon, once with each flush and with
// the destruction, and, given a retry period, on its own that long after its attempt began,
// until one succeeds, so a file is written soon after the disk takes it again, not only when
// something else asks. While a file's writes keep failing it is tried at most once per
// spacing, or per retry period when that is shorter, writeSoon or not, so a full disk costs
// one attempt per period however busy the file is.
//
// Jobs that are not writes (a clearing of the folder) run after the write in flight and
// before the writes still waiting. Destroying the writer runs every waiting write at once.
class CoalescingWriter {
public:
    using Job = std::function<void()>;
    using Durability = AtomicFileWriter::Durability;
    // What a file's write is told.
    struct Attempt {
        Durability durability;
        // The file's last write failed too: a failure that goes on is reported once.
        bool lastFailed = false;
    };
    // A file's write; true when the file was written.
    using Write = std::function<bool(const Attempt&)>;

    explicit CoalescingWriter(std::chrono::milliseconds spacing,
                              std::optional<std::chrono::milliseconds> retryPeriod = std::nullopt);
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    // Asks for a write of `file` (a name that tells the files apart); it replaces the one
    // already waiting for that file, and is made at least as durable as that one.
    void write(const QString& file, Write job, Durability durability);
    // The file's waiting write starts without waiting out the spacing.
    void writeSoon(const QString& file);
    // Forgets every waiting write, the failed ones too; the one in flight ends as it would,
    // and is not kept should it fail.
    void discardWaiting();
    // Runs `job` after the write in flight and before the writes still waiting.
    void run(Job job);
    // Blocks until every write asked for so far has run (waiting ones start at once); a
    // failed write is tried once, and stays waiting if it fails again.
    void flush();

    std::chrono::milliseconds spacing() const { return spacing_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Write job;
        Durability durability;
        bool soon = false;
        // Failed, and waits for the next write of its file, a writeSoon or a flush.
        bool failed = false;
        std::uint64_t failedInRound = 0; // the value of rounds_ when it failed
    };

    void loop();
    // The next waiting write that may start now, or how long until one may.
    bool takeDue(Waiting& write, QString& file, Clock::time_point& wakeAt);
    // After a write of `file` ended.
    void settle(const QString& file, Waiting write, bool written, std::uint64_t discardsBefore);
    // How far apart the attempts of a file whose writes fail are.
    std::chrono::milliseconds failingSpacing() const;
    // No waiting write but failed ones tried since the given round.
    bool onlyFailedSince(std::uint64_t round) const;

    const std::chrono::milliseconds spacing_;
    const std::optional<std::chrono::milliseconds> retryPeriod_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> order_; // files with a waiting write, oldest first
    QHash<QString, Waiting> waiting_;
    QHash<QString, Clock::time_point> lastStart_;
    QSet<QString> failing_; // files whose last write failed
    std::deque<Job> jobs_;
    bool busy_ = false;
    int flushers_ = 0;           // callers of flush() waiting
    std::uint64_t rounds_ = 0;   // flushes begun, and the destruction: each tries a failed write once
    std::uint64_t discards_ = 0; // calls of discardWaiting()
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace velmor::files
