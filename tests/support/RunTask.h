#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::test {

namespace detail {
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};
template <typename T> QCoro::Task<Outcome<T>> catching(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}
inline QCoro::Task<Outcome<bool>> catching(QCoro::Task<> task) {
    Outcome<bool> outcome;
    try {
        co_await task;
        outcome.value = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}
} // namespace detail

// Runs the task to its end on a nested event loop and rethrows what it threw
// (QCoro::waitFor never returns when the task throws).
template <typename T> T run(QCoro::Task<T> task) {
    auto outcome = QCoro::waitFor(detail::catching(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}
inline void run(QCoro::Task<> task) {
    auto outcome = QCoro::waitFor(detail::catching(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace velmor::test
