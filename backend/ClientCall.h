#pragma once

#include "platform/errors/DomainError.h"
#include "platform/firestore/Client.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmor {

// The database client's error as the rest of the program sees it: the firestore domain,
// the canonical status code and the service's message.
DomainError toDomainError(const firestore::Error& error);

// Suspends the awaiting coroutine until one completion callback of the database client
// fires, and resumes it with the callback's Result. The client never calls back inside
// the starting call and delivers on the main thread, so resuming from the callback
// continues the coroutine there. Keep the awaiter in a named local while awaiting.
template <typename T> class ClientCall {
public:
    using Callback = std::function<void(firestore::Result<T>)>;
    using Start = std::function<void(Callback)>;

    explicit ClientCall(Start start) : start_(std::move(start)), slot_(std::make_shared<Slot>()) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        std::shared_ptr<Slot> slot = slot_;
        start_([slot, handle](firestore::Result<T> result) {
            if (slot->result)
                return; // exactly once, even if a client misbehaves
            slot->result.emplace(std::move(result));
            handle.resume();
        });
    }
    firestore::Result<T> await_resume() { return std::move(*slot_->result); }

private:
    struct Slot {
        std::optional<firestore::Result<T>> result;
    };
    Start start_;
    std::shared_ptr<Slot> slot_;
};

} // namespace velmor
