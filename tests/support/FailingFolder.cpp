/*
 * Serves a real folder read-only through a FUSE session that runs on a thread of its own, and
 * routes every handler through one shared State. Each handler asks enter() for the current
 * failure, forwards to the matching system call on the source path, and reports a finished listing
 * or read through done(). done() may turn the failure on once an armed count runs out. Opening
 * handlers can block in holdIfNamed until the test thread calls resume(). The test thread's
 * methods and the serving thread meet under one mutex and one condition variable.
 */
#include "tests/support/FailingFolder.h"

// Must be defined before fuse.h is included, because it selects the libfuse 3 API that the handler
// signatures below follow.
#define FUSE_USE_VERSION 31

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace velmor::test {

// Shared by the FUSE thread and the test thread. The fields after `changed` are read and written
// only under `mutex`.
struct FailingFolder::State {
    QByteArray source;
    fuse* session = nullptr;
    bool mounted = false;
    std::thread loop;

    mutable std::mutex mutex;
    std::condition_variable changed;
    int failure = 0; // the error every operation fails with; 0: none
    struct Armed {
        Operation kind;
        int remaining;
        int error;
    };
    // Set by failAfter with a positive count. Example: failAfter(reading, 2, EIO) leaves 1
    // remaining after the first read and 0 after the second, so every later operation returns
    // -EIO.
    std::optional<Armed> armed;
    int writeOpenings = 0;
    QByteArray heldName;
    bool holding = false; // an opening waits
    bool released = false;

    // The State given to fuse_new comes back as the context's private data, because initOp returns
    // it. Every handler finds its folder this way, without globals.
    static State& of() { return *static_cast<State*>(fuse_get_context()->private_data); }

    QByteArray real(const char* path) const { return source + path; }

    // 0 to go on, or the error the operation fails with.
    int enter() {
        std::lock_guard lock(mutex);
        return failure;
    }
    // An operation of the kind went through.
    void done(Operation kind) {
        std::lock_guard lock(mutex);
        // Only operations of the armed kind count down. The other kind passes without counting.
        if (armed && armed->kind == kind && --armed->remaining <= 0) {
            failure = armed->error;
            armed.reset();
        }
    }
    void holdIfNamed(const char* path) {
        std::unique_lock lock(mutex);
        // Matches on the last path component only. When nothing is held it returns at once.
        // heldName is cleared before waiting, so one holdAt holds one opening.
        if (heldName.isEmpty() || !QByteArray(path).endsWith(QByteArray('/' + heldName)))
            return;
        heldName.clear();
        holding = true;
        released = false;
        changed.notify_all();
        // Waits with the mutex released so the test thread can still lock it. fuse_loop serves
        // requests one at a time, so no other request is answered meanwhile.
        changed.wait(lock, [this] { return released; });
        holding = false;
    }
};

namespace {

using State = FailingFolder::State;

int getattrOp(const char* path, struct stat* info, fuse_file_info*) {
    State& state = State::of();
    // FUSE expects negated errno values, while `failure` holds the positive number.
    if (const int error = state.enter())
        return -error;
    // lstat reports a symbolic link as itself, not as its target.
    return ::lstat(state.real(path).constData(), info) == 0 ? 0 : -errno;
}

int opendirOp(const char* path, fuse_file_info*) {
    State& state = State::of();
    if (const int error = state.enter())
        return -error;
    state.holdIfNamed(path);
    // Checked again after a possible hold, so a failure armed while the opening waited applies to
    // it too.
    if (const int error = state.enter())
        return -error;
    DIR* dir = ::opendir(state.real(path).constData());
    if (!dir)
        return -errno;
    ::closedir(dir);
    return 0;
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    State& state = State::of();
    if (const int error = state.enter())
        return -error;
    DIR* dir = ::opendir(state.real(path).constData());
    if (!dir)
        return -errno;
    // The offset is ignored and 0 is passed to fill, so the whole listing, "." and ".." included,
    // goes out in one call.
    while (const dirent* entry = ::readdir(dir))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
    ::closedir(dir);
    // Only a listing that succeeded counts.
    state.done(FailingFolder::Operation::listing);
    return 0;
}

int openOp(const char* path, fuse_file_info* info) {
    State& state = State::of();
    if (const int error = state.enter())
        return -error;
    // Any write or read-write opening is refused and counted before the hold check, so it never
    // waits.
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        std::lock_guard lock(state.mutex);
        ++state.writeOpenings;
        return -EROFS;
    }
    state.holdIfNamed(path);
    if (const int error = state.enter())
        return -error;
    // The descriptor is kept in fh for readOp and releaseOp.
    const int fd = ::open(state.real(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    info->fh = static_cast<uint64_t>(fd);
    info->direct_io = 1; // every read reaches the folder, none is answered from a cache
    return 0;
}

int readOp(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    State& state = State::of();
    if (const int error = state.enter())
        return -error;
    // A short count passes through unchanged; 0 means end of file.
    const ssize_t got = ::pread(static_cast<int>(info->fh), buffer, size, offset);
    if (got < 0)
        return -errno;
    state.done(FailingFolder::Operation::reading);
    return static_cast<int>(got);
}

// Calls no enter(), so descriptors are closed even while operations fail.
int releaseOp(const char*, fuse_file_info* info) {
    ::close(static_cast<int>(info->fh));
    return 0;
}

int statfsOp(const char* path, struct statvfs* info) {
    State& state = State::of();
    if (const int error = state.enter())
        return -error;
    return ::statvfs(state.real(path).constData(), info) == 0 ? 0 : -errno;
}

void* initOp(fuse_conn_info*, fuse_config* config) {
    // Nothing is kept by the kernel: every look at a name or a file asks the folder again.
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    // Inode numbers come from lstat as they are.
    config->use_ino = 1;
    config->direct_io = 1;
    return fuse_get_context()->private_data;
}

// Interrupts the serving thread's wait for the next request, so that it sees the end.
void wakeUp(int) {}

} // namespace

FailingFolder::FailingFolder(const QString& source, const QString& mountPoint)
    : mountPoint_(QDir::cleanPath(mountPoint)), state_(std::make_unique<State>()) {
    state_->source = QFile::encodeName(QDir::cleanPath(source));
    QDir().mkpath(mountPoint_);
    // Without access to /dev/fuse the session stays null, so isMounted() is false and the
    // destructor does nothing.
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return;
    // Built once and shared by every instance, because handlers find their State through the
    // context, not through this table.
    static fuse_operations operations = [] {
        fuse_operations ops{};
        ops.getattr = getattrOp;
        ops.opendir = opendirOp;
        ops.readdir = readdirOp;
        ops.open = openOp;
        ops.read = readOp;
        ops.release = releaseOp;
        ops.statfs = statfsOp;
        ops.init = initOp;
        return ops;
    }();
    static std::once_flag handler;
    // Installed once per process. The handler does nothing, but the signal's delivery interrupts
    // fuse_loop's blocking wait.
    std::call_once(handler, [] {
        struct sigaction action {};
        action.sa_handler = wakeUp; // without SA_RESTART: the wait ends
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR2, &action, nullptr);
    });
    char name[] = "velmor-failing-folder";
    char* argv[] = {name, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    state_->session = fuse_new(&args, &operations, sizeof(operations), state_.get());
    if (!state_->session)
        return;
    const QByteArray at = QFile::encodeName(mountPoint_);
    if (fuse_mount(state_->session, at.constData()) != 0) {
        fuse_destroy(state_->session);
        // Nulled so that the destructor skips teardown.
        state_->session = nullptr;
        return;
    }
    state_->mounted = true;
    fuse* session = state_->session;
    state_->loop = std::thread([session] { fuse_loop(session); });
    // Answers before the test goes on.
    struct stat info {};
    // This stat goes through the kernel to the serving thread, so the constructor returns only
    // once the file system answers. If it fails, `mounted` is false.
    state_->mounted = ::stat(at.constData(), &info) == 0;
}

FailingFolder::~FailingFolder() {
    if (!state_->session)
        return;
    // The order matters. resume() frees any held opening, without which the loop never returns.
    // fuse_exit asks the loop to end, and the signal breaks its wait. Only after join are the
    // mount and the session torn down.
    resume();
    fuse_exit(state_->session);
    if (state_->loop.joinable()) {
        ::pthread_kill(state_->loop.native_handle(), SIGUSR2);
        state_->loop.join();
    }
    fuse_unmount(state_->session);
    fuse_destroy(state_->session);
}

bool FailingFolder::isMounted() const {
    return state_->mounted;
}

void FailingFolder::failAfter(Operation kind, int count, int error) {
    std::lock_guard lock(state_->mutex);
    // Clearing the failure first means a new arming ends an earlier failure. A count of 0 or less
    // starts failing at once.
    state_->failure = 0;
    if (count <= 0)
        state_->failure = error;
    else
        state_->armed = State::Armed{kind, count, error};
}

void FailingFolder::answer() {
    std::lock_guard lock(state_->mutex);
    state_->armed.reset();
    state_->failure = 0;
}

void FailingFolder::holdAt(const QString& name) {
    std::lock_guard lock(state_->mutex);
    // holdIfNamed clears this name once it catches an opening, so only the next opening is held.
    state_->heldName = QFile::encodeName(name);
}

bool FailingFolder::waitUntilHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // Returns true as soon as `holding` is set, and at once if an opening already waits.
    return state_->changed.wait_for(lock, timeout, [this] { return state_->holding; });
}

void FailingFolder::resume() {
    std::lock_guard lock(state_->mutex);
    // Clearing the name also cancels a hold that has not been reached yet.
    state_->heldName.clear();
    state_->released = true;
    state_->changed.notify_all();
}

int FailingFolder::openingsForWriting() const {
    std::lock_guard lock(state_->mutex);
    return state_->writeOpenings;
}

} // namespace velmor::test
