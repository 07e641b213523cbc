/*
 * Opens files for reading by offset and shares them as immutable objects. openToRead opens a path
 * without blocking, accepts only a regular file within a size limit and turns every refusal into a
 * fault text. readWholeFile reads a file opened that way into one byte array. ofDescriptor wraps a
 * duplicate of a caller's descriptor. Reads use pread in a loop, and the destructor closes the
 * descriptor, through a one-thread pool when on the main thread. Both ways of opening first raise
 * the process's open-file limit, once.
 */
#include "platform/files/OpenFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmor::files {

namespace {

// Atomic, and growing only, so each open file gets its own serial even across threads.
std::atomic<quint64> nextSerial{1};

// Where a close from the main thread goes: one thread, idle most of the time.
struct ClosePool {
    QThreadPool pool;
    ClosePool() { pool.setMaxThreadCount(1); }
};

QThreadPool& closePool() {
    static ClosePool close;
    return close.pool;
}

// Each file whose parts are still referred to stays open, an event's match-cache file for
// every past event among them: a long history holds hundreds, near the limit a desktop
// session often sets (1024). The process may open as many as the system allows it.
void allowManyOpenFiles() {
    // call_once makes the raise happen at most once per process, from whichever thread opens a
    // file first.
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        // Only the soft limit is raised, up to the hard one. When getrlimit fails or the soft
        // limit is already at the maximum, nothing changes, and a failed setrlimit leaves the old
        // limit.
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// it, as both callers do.
QString cannotBeOpened() {
    return u"the file cannot be opened ("_s + QString::fromLocal8Bit(std::strerror(errno)) + u')';
}

} // namespace

OpenFile::OpenFile(int descriptor, qint64 size)
    : descriptor_(descriptor), size_(size), serial_(nextSerial++) {}

std::shared_ptr<const OpenFile> OpenFile::ofDescriptor(int descriptor) {
    allowManyOpenFiles();
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    struct stat info {};
    // Only the duplicate is closed; the caller's descriptor is left as it was.
    if (::fstat(own, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(own);
        return nullptr;
    }
    return std::shared_ptr<const OpenFile>(new OpenFile(own, static_cast<qint64>(info.st_size)));
}

OpenFile::~OpenFile() {
    const QCoreApplication* application = QCoreApplication::instance();
    // The descriptor is copied into the task, since the object is gone when the task runs.
    if (application && QThread::currentThread() == application->thread()) {
        closePool().start([descriptor = descriptor_] { ::close(descriptor); });
        return;
    }
    ::close(descriptor_);
}

// pread leaves the file position alone, so holders sharing one object can read at once. An
// interrupted call is retried. A result of 0 (the file ends sooner now) or an error stops the
// loop. Example: asking for 100 bytes of a file cut to 60 returns 60.
qint64 OpenFile::read(qint64 offset, char* into, qint64 length) const {
    qint64 done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(descriptor_, into + done, static_cast<size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool OpenFile::appendTo(QByteArray& out, qint64 offset, qint64 length) const {
    const qsizetype start = out.size();
    // The array grows first so the bytes land straight in it; a short read shrinks it back to
    // `start`, keeping what it held before.
    out.resize(start + static_cast<qsizetype>(length));
    if (read(offset, out.data() + start, length) == length)
        return true;
    out.resize(start);
    return false;
}

// Offset 0 and length 0 cover the whole file.
void OpenFile::adviseSequential() const {
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void OpenFile::willNeed(qint64 offset, qint64 length) const {
    ::posix_fadvise(descriptor_, offset, length, POSIX_FADV_WILLNEED);
}

OpenedFile openToRead(const QString& path, qint64 sizeLimit) {
    allowManyOpenFiles();
    // O_NONBLOCK lets the open of a pipe return at once, and O_NOCTTY keeps a terminal from
    // becoming the process's controlling terminal; both are refused just below. On a regular file
    // O_NONBLOCK has no effect on reads.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {nullptr, cannotBeOpened()};
    struct stat info {};
    OpenedFile opened;
    // Each refusal only sets the fault and falls through to the close below; only an accepted file
    // returns early.
    if (::fstat(descriptor, &info) != 0) {
        opened.fault = cannotBeOpened();
    } else if (!S_ISREG(info.st_mode)) {
        opened.fault = u"no regular file"_s;
    } else if (info.st_size > sizeLimit) {
        opened.fault = u"larger than any file of its kind the program writes ("_s +
                       QString::number(info.st_size) + u" bytes)"_s;
    } else {
        // Taken over as it is: checked already, it needs no copy of its own.
        opened.file.reset(new OpenFile(descriptor, static_cast<qint64>(info.st_size)));
        return opened;
    }
    ::close(descriptor);
    return opened;
}

// The file is read up to the size it had when opened, so a file that shrank since then is reported
// as not readable whole. `fault` is left untouched on success.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 sizeLimit, QString* fault) {
    OpenedFile opened = openToRead(path, sizeLimit);
    if (opened.file) {
        QByteArray bytes;
        if (opened.file->appendTo(bytes, 0, opened.file->size()))
            return bytes;
        opened.fault = u"the file cannot be read whole"_s;
    }
    if (fault)
        *fault = opened.fault;
    return std::nullopt;
}

} // namespace velmor::files
