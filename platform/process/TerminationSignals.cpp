#include "platform/process/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor::process {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

// What the handler may touch. A handler reaches nothing but process-wide state, and of that
// only lock-free atomics are safe in it. The socket's end while a TerminationSignals is
// installed, -1 otherwise; the signals received since it was installed, one bit each.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
std::atomic<int> wakeFd{-1};
std::atomic<unsigned> received{0};

extern "C" void onTerminationSignal(int signal) {
    // The same one again is someone insisting; another one is the same quit asked for twice
    // (a session's end sends SIGTERM and at once SIGHUP).
    const unsigned bit = 1U << signal;
    if ((received.fetch_or(bit) & bit) != 0)
        _exit(128 + signal);
    const int savedErrno = errno;
    const int fd = wakeFd.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        // A full socket already holds a wake-up; nothing to do about a failure here. The
        // other end may be closing under a signal that raced the handler's removal: no SIGPIPE.
        [[maybe_unused]] const ssize_t written = send(fd, &byte, 1, MSG_NOSIGNAL);
    }
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Previous {
    std::array<struct sigaction, handledSignals.size()> actions{};
    std::array<bool, handledSignals.size()> replaced{};
};

TerminationSignals::TerminationSignals(std::function<void()> onFirst)
    : onFirst_(std::move(onFirst)), previous_(std::make_unique<Previous>()) {
    if (wakeFd.load() >= 0)
        return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    received.store(0U);
    wakeFd.store(fds_[1]);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    // No handler interrupts another; interrupted system calls carry on.
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        struct sigaction& old = previous_->actions[i];
        if (sigaction(handledSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        previous_->replaced[i] = sigaction(handledSignals[i], &action, nullptr) == 0;
    }
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_)
        return;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (previous_->replaced[i])
            sigaction(handledSignals[i], &previous_->actions[i], nullptr);
    }
    wakeFd.store(-1);
    notifier_.reset();
    close(fds_[0]);
    close(fds_[1]);
}

void TerminationSignals::drain() {
    char bytes[16];
    while (read(fds_[0], bytes, sizeof bytes) > 0) {
    }
    if (called_)
        return;
    called_ = true;
    if (onFirst_)
        onFirst_();
}

} // namespace velmor::process
