#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmor::process {

// SIGTERM, SIGINT and SIGHUP (a desktop logout, kill, Ctrl+C in a terminal) as an event of
// the main thread. The handler only writes a byte into a socket pair; a notifier on the
// thread that made this object reads it and calls `onFirst`, once, from the event loop, so
// the program ends the way it always does. The same signal received again (Ctrl+C twice,
// kill twice) ends the process at once with 128 + its number: a quit that hangs must not
// keep the program running. A different one is taken as part of the same quit: a session's
// end sends SIGTERM and at once SIGHUP. A signal that was ignored when this was made (SIGHUP
// under nohup) stays ignored.
//
// Installs the handlers when made; puts back the ones it replaced and closes the socket
// pair when destroyed. One at a time in a process: one made while another lives installs
// nothing (isInstalled() is false).
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> onFirst);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool isInstalled() const { return installed_; }

private:
    void drain();

    struct Previous;
    std::function<void()> onFirst_;
    int fds_[2] = {-1, -1}; // [0] read by the notifier, [1] written by the handler
    std::unique_ptr<Previous> previous_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
    bool called_ = false;
};

} // namespace velmor::process
