#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// What the library benchmarks watch besides time: how long the event loop was held up,
// how much memory the process used, and how many audio files were opened.
namespace velmor::bench {

// The event loop's longest gap between 2 ms ticks, minus the tick.
class MainThreadWatch {
public:
    MainThreadWatch();
    double longestBlockMs() const { return worst_ / 1e6 - 2.0; }
    // When the longest block ended, in seconds since the watch was made.
    double longestBlockAt() const { return worstAt_ / 1e9; }
    // Page faults of the watching thread that had to wait for the disk, since it was made.
    long majorFaults() const;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    qint64 worstAt_ = 0;
    long majorFaultsBefore_ = 0;
};

// Samples the process's resident memory every 5 ms on a thread of its own; peaks in MB.
// Anonymous memory is what the program holds itself; file pages are mapped files the
// system can drop at any time.
class MemoryWatch {
public:
    MemoryWatch();
    ~MemoryWatch();
    double peakAnonMB() const { return peakAnon_ / 1024.0; }
    double peakTotalMB() const { return peakTotal_ / 1024.0; }
    static double anonMB();  // now
    static double totalMB(); // now

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peakAnon_{0};  // kB
    std::atomic<long> peakTotal_{0}; // kB
    std::thread sampler_;
};

// The process's CPU time (user and system, all threads) since the watch was made, in seconds,
// and what it had the storage read and write meanwhile (not what the page cache served), in MB.
class CpuWatch {
public:
    CpuWatch();
    double seconds() const;
    double storageReadMB() const;
    double storageWrittenMB() const;

private:
    double start_;
    double read_;
    double written_;
};

// Drops a file's pages from the page cache (written out first), so that it is read from the
// disk again: for measuring a cold start.
void evictFromPageCache(const QString& path);

// File events of folders (inotify), handed one by one to `onEvent` on a thread of its own
// until the watch is destroyed: the mask and the name within the folder.
class FolderEvents {
public:
    using Handler = std::function<void(std::uint32_t mask, const QByteArray& name)>;
    FolderEvents(const QList<QByteArray>& folders, std::uint32_t mask, Handler onEvent);
    ~FolderEvents();

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Counts the regular files opened below a folder (inotify on it and every sub-folder).
class OpenCounter {
public:
    explicit OpenCounter(const QByteArray& folder);
    long opened() const { return opened_; }

private:
    std::atomic<long> opened_{0};
    FolderEvents events_; // last: stopped before the count goes
};

// Counts the files written into a folder whose names end in `suffix` (whether written in
// place or moved there whole, as an atomic save does) and adds up their sizes.
class FileWriteCounter {
public:
    FileWriteCounter(const QByteArray& folder, const QByteArray& suffix);
    long written() const { return written_; }
    double writtenMB() const { return static_cast<double>(bytes_) / 1048576.0; }

private:
    std::atomic<long> written_{0};
    std::atomic<long long> bytes_{0};
    FolderEvents events_;
};

} // namespace velmor::bench
