#include "platform/async/BackgroundPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmor {

namespace {

// Niceness added to a worker: enough for the scheduler to prefer the window's thread.
constexpr int backgroundNiceness = 5;

} // namespace

void lowerThreadPriority() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // With PRIO_PROCESS and a thread id, Linux changes that thread alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, current + backgroundNiceness);
}

} // namespace velmor
