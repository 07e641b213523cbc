#pragma once

#include "platform/files/AtomicFile.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmor::files {

// Writes files on a thread of its own, the newest state of each file only. A write asked for
// while the same file's last write still runs, or sooner than `spacing` after that one began,
// waits; a later write of the same file replaces the waiting one. So a file has at most one
// write in flight and one waiting, a burst of changes costs one or two writes, and a busy
// file is written at most once per spacing. Files are written in the order in which their
// writes began to wait. A write is made as durable as the most durable of the writes it
// stands for, so a change that must survive a power cut is not handed over because a later
// one replaced it.
//
// Jobs that are not writes (a clearing of the folder) run after the write in flight and
// before the writes still waiting. Destroying the writer runs every waiting write at once.
class CoalescingWriter {
public:
    using Job = std::function<void()>;
    using Durability = AtomicFileWriter::Durability;
    // A file's write, told the durability to write it with.
    using Write = std::function<void(Durability)>;

    explicit CoalescingWriter(std::chrono::milliseconds spacing);
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    // Asks for a write of `file` (a name that tells the files apart); it replaces the one
    // already waiting for that file, and is made at least as durable as that one.
    void write(const QString& file, Write job, Durability durability);
    // The file's waiting write starts without waiting out the spacing.
    void writeSoon(const QString& file);
    // Forgets every waiting write; the one in flight ends as it would.
    void discardWaiting();
    // Runs `job` after the write in flight and before the writes still waiting.
    void run(Job job);
    // Blocks until every write asked for so far has run (waiting ones start at once).
    void flush();

    std::chrono::milliseconds spacing() const { return spacing_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Write job;
        Durability durability;
        bool soon = false;
    };

    void loop();
    // The next waiting write that may start now, or how long until one may.
    bool takeDue(Job& job, QString& file, Clock::time_point& wakeAt);

    const std::chrono::milliseconds spacing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> order_; // files with a waiting write, oldest first
    QHash<QString, Waiting> waiting_;
    QHash<QString, Clock::time_point> lastStart_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    int flushers_ = 0; // callers of flush() waiting
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace velmor::files
