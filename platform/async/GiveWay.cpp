#include "platform/async/GiveWay.h"

#include "platform/async/MainThread.h"

#include <QTimer>
#include <memory>

namespace velmor {

void GiveWay::await_suspend(std::coroutine_handle<> handle) const {
    postToMainThread([handle] { handle.resume(); });
}

namespace {

// Resumes a sleeping coroutine exactly once: by the timer or by the cancellation.
struct SleepAwaiter {
    std::chrono::milliseconds duration;
    CancellationToken token;
    bool completed = false;

    bool await_ready() const noexcept { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto timer = std::make_shared<QTimer>();
        auto fired = std::make_shared<bool>(false);
        auto id = std::make_shared<CancellationToken::CallbackId>(0);
        auto resume = [this, handle, timer, fired, id](bool byTimer) {
            if (*fired)
                return;
            *fired = true;
            completed = byTimer;
            timer->stop();
            // Break the timer -> slot -> timer cycle; Qt keeps a running slot alive.
            QObject::disconnect(timer.get(), nullptr, nullptr, nullptr);
            if (byTimer)
                token.removeCallback(*id);
            // Resume from the event loop, never from inside cancel() or the timer's signal.
            postToMainThread([handle, timer] { handle.resume(); });
        };
        timer->setSingleShot(true);
        // A coarse timer may fire a little early; a sleep lasts at least its duration.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [resume] { resume(true); });
        timer->start(duration);
        *id = token.onCancel([resume] { resume(false); });
    }
    bool await_resume() const noexcept { return completed; }
};

} // namespace

QCoro::Task<bool> cancellableSleep(std::chrono::milliseconds duration, CancellationToken token) {
    // A named awaiter: g++ 12 destroys a temporary awaiter with non-trivial members twice.
    SleepAwaiter awaiter{duration, std::move(token)};
    const bool completed = co_await awaiter;
    co_return completed;
}

} // namespace velmor
