/*
 * Maps a whole regular file read-only and shares it as an immutable object. Both factories first
 * get a descriptor the object will own, either a duplicate of the caller's or a freshly opened
 * one, and pass it to mapOwn, which checks the file, maps it and closes the descriptor unless it
 * is to be kept. The destructor unmaps and closes, handing that work to a one-thread pool when it
 * runs on the main thread. The other methods pass paging hints to the kernel, and isCached asks
 * the kernel how much of a file's start lies in the page cache.
 */
#include "platform/files/MappedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmor::files {

namespace {

// Atomic, so mappings made on different threads get distinct serials; it only grows and starts at
// 1, so no mapping gets serial 0.
std::atomic<quint64> nextSerial{1};

// A size of 0 means nothing was mapped (mapOwn leaves empty files unmapped), and -1 means the
// descriptor was closed already, so each is released only when it is held.
void unmapAndClose(int descriptor, const char* data, qint64 size) {
    if (size > 0)
        ::munmap(const_cast<char*>(data), static_cast<size_t>(size));
    if (descriptor >= 0)
        ::close(descriptor);
}

// Where a release from the main thread goes: one thread, idle most of the time.
struct ReleasePool {
    // With one thread, releases run one after another in the order they were handed over.
    QThreadPool pool;
    ReleasePool() { pool.setMaxThreadCount(1); }
};

QThreadPool& releasePool() {
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe.
    static ReleasePool release;
    return release.pool;
}

} // namespace

std::shared_ptr<const MappedFile> MappedFile::ofDescriptor(int descriptor, Descriptor descriptorKept) {
    // The duplicate is the object's own, with close-on-exec set, so closing it never touches the
    // caller's descriptor and the other way round.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return mapOwn(own, descriptorKept);
}

std::shared_ptr<const MappedFile> MappedFile::open(const QString& path, Descriptor kept) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return mapOwn(descriptor, kept);
}

std::shared_ptr<const MappedFile> MappedFile::mapOwn(int own, Descriptor kept) {
    struct stat info {};
    // Anything but a regular file (a folder, a device, a pipe) is refused; the descriptor was
    // taken over, so it is closed here.
    if (::fstat(own, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(own);
        return nullptr;
    }
    const auto size = static_cast<qint64>(info.st_size);
    const char* data = nullptr;
    // mmap refuses a length of zero, so an empty file keeps a null pointer and size 0, which
    // bytes() turns into an empty view.
    if (size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, own, 0);
        if (mapped == MAP_FAILED) {
            ::close(own);
            return nullptr;
        }
        data = static_cast<const char*>(mapped);
    }
    if (kept == Descriptor::closed) {
        // The mapping outlives its descriptor.
        ::close(own);
        // -1 makes descriptor() report that none was kept and makes the destructor skip the close.
        own = -1;
    }
    return std::shared_ptr<const MappedFile>(new MappedFile(own, data, size));
}

MappedFile::MappedFile(int descriptor, const char* data, qint64 size)
    : descriptor_(descriptor), data_(data), size_(size), serial_(nextSerial++) {}

MappedFile::~MappedFile() {
    const QCoreApplication* application = QCoreApplication::instance();
    // The values are copied into the task because the object is gone by the time it runs; without
    // an application, or off the main thread, the release happens right here.
    if (application && QThread::currentThread() == application->thread()) {
        releasePool().start([descriptor = descriptor_, data = data_, size = size_] {
            unmapAndClose(descriptor, data, size);
        });
        return;
    }
    unmapAndClose(descriptor_, data_, size_);
}

void MappedFile::adviseSequential() const {
    if (size_ > 0)
        ::madvise(const_cast<char*>(data_), static_cast<size_t>(size_), MADV_SEQUENTIAL);
}

// Only a hint: the result is not checked.
void MappedFile::willNeed(qint64 offset, qint64 length) const {
    ::posix_fadvise(descriptor_, offset, length, POSIX_FADV_WILLNEED);
}

// Only whole pages inside the part are released, because the partial pages at its edges may still
// hold bytes in use. Example with 4096-byte pages: offset 100 and length 10000 give begin 4096 and
// end 8192, so exactly one page goes. The end is clipped to the file's size.
void MappedFile::releasePages(qint64 offset, qint64 length) const {
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 begin = (std::max<qint64>(0, offset) + page - 1) / page * page;
    const qint64 end = std::min(size_, offset + length) / page * page;
    // A part that spans no whole page, or lies past the end, releases nothing.
    if (end <= begin)
        return;
    char* start = const_cast<char*>(data_) + begin;
    ::madvise(start, static_cast<size_t>(end - begin), MADV_DONTNEED);
    ::madvise(start, static_cast<size_t>(end - begin), MADV_NORMAL);
}

// With no page count to compare against, a kernel without cachestat fails the call, and then the
// answer is false.
bool isCached(int descriptor, qint64 length) {
#if defined(SYS_cachestat)
    constexpr long cachestatCall = SYS_cachestat;
#elif defined(__x86_64__) || defined(__aarch64__)
    constexpr long cachestatCall = 451; // cachestat(2), newer than the system's headers
#else
    return false;
#endif
    // Mirrors the kernel's cachestat range structure, so field order and widths must stay as they
    // are.
    struct Range {
        quint64 offset;
        quint64 length;
    };
    // Mirrors the kernel's cachestat result structure, in its field order.
    struct Counts {
        quint64 cached;
        quint64 dirty;
        quint64 writeback;
        quint64 evicted;
        quint64 recentlyEvicted;
    };
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    // An empty prefix has nothing to read, so nothing can fail.
    if (length <= 0)
        return true;
    Range range{0, static_cast<quint64>(length)};
    Counts counts{};
    if (::syscall(cachestatCall, descriptor, &range, &counts, 0) != 0)
        return false;
    // The cached page count must cover every page the prefix touches, rounded up: a length of 5000
    // with 4096-byte pages needs 2 cached pages.
    return counts.cached >= static_cast<quint64>((length + page - 1) / page);
}

} // namespace velmor::files
