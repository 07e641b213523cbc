#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace velmor {

// Transient failures worth another try: some URL-loading codes, unavailable / deadline
// exceeded / internal for the callable, unavailable / deadline exceeded for the database.
// Errors that are not DomainErrors are never retryable.
bool isRetryableError(const std::exception& error);

using RetryTest = std::function<bool(const std::exception&)>;

// The wait before retry number attempt+1: 2^attempt × base delay + jitter, in whole
// nanoseconds (fraction dropped), bounded so the sleep stays within what the event
// loop's timers can hold (about 24 days).
std::chrono::nanoseconds backoffDelay(int attempt, double baseDelaySeconds, double jitterSeconds);
// A jitter drawn uniformly from [0, 0.15] seconds from the system's random source.
double drawBackoffJitter();
// Sleeps the backoff of the given attempt on the main event loop.
QCoro::Task<> sleepBeforeRetry(int attempt, double baseDelaySeconds);

namespace detail {
inline bool shouldRetry(const std::exception_ptr& failure, const RetryTest& test) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return test(error);
    } catch (...) {
        return false;
    }
}
} // namespace detail

// Runs the operation until it succeeds, the test refuses a retry, or the number of
// retries is used up (a negative number counts as 0); throws the last failure. The loop
// is not stopped by cancellation: only success, a refused retry or the limit end it.
template <typename T>
QCoro::Task<T> retryWithBackoff(int retries, double baseDelaySeconds, RetryTest test,
                                std::function<QCoro::Task<T>()> operation) {
    const int limit = retries < 0 ? 0 : retries;
    if (!test)
        test = [](const std::exception& error) { return isRetryableError(error); };
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto task = operation();
            if constexpr (std::is_void_v<T>) {
                co_await task;
                co_return;
            } else {
                T value = co_await task;
                co_return value;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt == limit || !detail::shouldRetry(failure, test))
            std::rethrow_exception(failure);
        co_await sleepBeforeRetry(attempt, baseDelaySeconds);
    }
}

} // namespace velmor
