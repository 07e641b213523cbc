#pragma once

#include <chrono>
#include <qcoro/qcorotask.h>

namespace velmor {

// Turns the thread's event loop until the task has completed or `limit` has passed, for
// waits that must end whatever the other side does (the last writes at the program's end).
// True when the task completed (a failure it threw counts as completed); a task still
// running after the limit carries on on its own. Returns at once for a task that completed
// without waiting.
bool waitAtMost(QCoro::Task<void> task, std::chrono::milliseconds limit);

} // namespace velmor
