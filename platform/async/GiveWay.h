#pragma once

#include "platform/async/CancellationToken.h"

#include <chrono>
#include <coroutine>
#include <qcoro/qcorotask.h>

namespace velmor {

// Awaitable that suspends the caller for one turn of the main event loop, so queued
// events (input, painting, other tasks) run before it continues.
struct GiveWay {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

inline GiveWay giveWay() {
    return {};
}

// Sleeps on the main event loop for at least the duration; returns false when the token
// was cancelled first (the sleep ends at once then).
QCoro::Task<bool> cancellableSleep(std::chrono::milliseconds duration, CancellationToken token);

} // namespace velmor
