/*
 * Measures a process from Linux's own counters: /proc/self/status for resident memory,
 * /proc/self/io for storage traffic, getrusage for CPU time and major faults, and inotify for file
 * events. CpuWatch and MainThreadWatch take a baseline when made and report the difference on each
 * call. MemoryWatch and FolderEvents each run a thread from construction to destruction, and their
 * destructors set an atomic stop flag and join it before the members go. OpenCounter and
 * FileWriteCounter pass counting handlers to FolderEvents, and those handlers run on its reader
 * thread, so their counts are atomics.
 */
#include "bench/support/BenchProbes.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmor::bench {

namespace {

// Takes the first line that starts with key and parses what follows the key and one more
// character: for "VmRSS:\t  12345 kB", stol skips the blanks and stops at " kB", giving 12345.
// Returns 0 when no line matches.
long statusKB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0)
            return std::stol(line.substr(length + 1));
    }
    return 0;
}

// The microseconds of user and system time are summed before dividing: 1 s 600000 us of user time
// and 0 s 700000 us of system time give 1 + 0 + 1.3 = 2.3 s.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/io, in MB.
double ioMB(const char* key) {
    // Same scan as statusKB, but the value is in bytes, divided by 1048576, so 3145728 gives 3.0.
    std::ifstream io("/proc/self/io");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(io, line)) {
        if (line.compare(0, length, key) == 0)
            return std::stod(line.substr(length + 1)) / 1048576.0;
    }
    return 0;
}

} // namespace

// Each getter subtracts its baseline from a fresh reading, so every figure counts from this
// moment.
CpuWatch::CpuWatch()
    : start_(processCpuSeconds()), read_(ioMB("read_bytes:")), written_(ioMB("write_bytes:")) {}

double CpuWatch::seconds() const {
    return processCpuSeconds() - start_;
}

double CpuWatch::storageReadMB() const {
    return ioMB("read_bytes:") - read_;
}

double CpuWatch::storageWrittenMB() const {
    return ioMB("write_bytes:") - written_;
}

// RUSAGE_THREAD counts only the calling thread, so the baseline and majorFaults must run on the
// same thread for their difference to mean anything.
long threadMajorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_majflt;
}

MainThreadWatch::MainThreadWatch() : majorFaultsBefore_(threadMajorFaults()) {
    timer_.setInterval(2);
    timer_.setTimerType(Qt::PreciseTimer);
    // The timer runs on the event loop of the constructing thread. A tick can only fire when that
    // loop is free, so a long gap between ticks is time the loop was held up.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.nsecsElapsed();
        // The first gap is measured from last_ = 0, the clock's start. Ticks at 2, 4 and 54 ms
        // give worst_ 50 ms, and longestBlockMs reports 48.
        if (now - last_ > worst_) {
            worst_ = now - last_;
            worstAt_ = now;
        }
        last_ = now;
    });
    // The clock starts before the timer, so the first tick's gap is never negative.
    clock_.start();
    timer_.start();
}

long MainThreadWatch::majorFaults() const {
    return threadMajorFaults() - majorFaultsBefore_;
}

void evictFromPageCache(const QString& path) {
    // The file is only opened to get a descriptor for the hints; a path that cannot be opened is
    // left alone.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fdatasync(descriptor);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

MemoryWatch::MemoryWatch() {
    sampler_ = std::thread([this] {
        while (!stop_) {
            const long anon = statusKB("RssAnon:");
            const long total = statusKB("VmRSS:");
            // Only this thread writes the peaks, so a load followed by a store is enough.
            peakAnon_ = std::max<long>(peakAnon_, anon);
            peakTotal_ = std::max<long>(peakTotal_, total);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

MemoryWatch::~MemoryWatch() {
    // The flag is checked once per loop, so destruction waits up to one 5 ms sleep plus one
    // sample.
    stop_ = true;
    sampler_.join();
}

// An instant reading, usable without a watch.
double MemoryWatch::anonMB() {
    return statusKB("RssAnon:") / 1024.0;
}

double MemoryWatch::totalMB() {
    return statusKB("VmRSS:") / 1024.0;
}

FolderEvents::FolderEvents(const QList<QByteArray>& folders, std::uint32_t mask, Handler onEvent) {
    // Non-blocking, so read returns at once when nothing is queued. A folder that cannot be
    // watched simply produces no events.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const QByteArray& folder : folders)
        ::inotify_add_watch(fd_, folder.constData(), mask);
    reader_ = std::thread([this, onEvent = std::move(onEvent)] {
        // A single read can return many variable-length records at once.
        alignas(inotify_event) char buffer[1 << 16];
        while (true) {
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, 20);
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) {
                // stop_ is checked only when a read comes back empty, so events already queued are
                // delivered before the thread ends.
                if (stop_)
                    return;
                continue;
            }
            // Each record is the fixed header plus len bytes of null-padded name, so stepping by
            // their sum reaches the next. A len of 0 marks an event on the watched folder itself,
            // which is passed on with an empty name.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                onEvent(event->mask, QByteArray(event->len ? event->name : ""));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });
}

FolderEvents::~FolderEvents() {
    // The reader is joined before the descriptor is closed, so it never polls a closed descriptor.
    stop_ = true;
    reader_.join();
    ::close(fd_);
}

namespace {

// The folder and every folder below it.
QList<QByteArray> withSubfolders(const QByteArray& folder) {
    // The tree is listed once, here, so folders created later are not watched.
    QList<QByteArray> folders{folder};
    QDirIterator below(QFile::decodeName(folder), QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        folders.append(QFile::encodeName(below.next()));
    return folders;
}

} // namespace

OpenCounter::OpenCounter(const QByteArray& folder)
    : events_(withSubfolders(folder), IN_OPEN, [this](std::uint32_t mask, const QByteArray&) {
          // Opens of folders arrive with IN_ISDIR and are left out.
          if (!(mask & IN_ISDIR) && (mask & IN_OPEN))
              ++opened_;
      }) {}

FileWriteCounter::FileWriteCounter(const QByteArray& folder, const QByteArray& suffix)
    : events_({folder}, IN_CLOSE_WRITE | IN_MOVED_TO,
              [this, folder, suffix](std::uint32_t mask, const QByteArray& name) {
                  // Only the top folder is watched. IN_CLOSE_WRITE catches a file written in
                  // place, and IN_MOVED_TO one renamed into the folder.
                  if ((mask & IN_ISDIR) || !name.endsWith(suffix))
                      return;
                  ++written_;
                  struct stat info {};
                  const QByteArray path = folder + '/' + name;
                  // The size is read when the event is handled, so a file changed since then
                  // reports its newer size, and one already removed adds nothing.
                  if (::stat(path.constData(), &info) == 0)
                      bytes_ += info.st_size;
              }) {}

} // namespace velmor::bench
