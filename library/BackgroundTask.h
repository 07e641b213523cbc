#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>

namespace velmor {

// Runs `work` on a thread of `pool` and gives its result as a future, which a coroutine on
// the main thread can co_await (qcoro/qcorofuture.h) without blocking the event loop.
template <typename Work> auto runInBackground(Work work, QThreadPool* pool = QThreadPool::globalInstance()) {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
    return future;
}

} // namespace velmor
