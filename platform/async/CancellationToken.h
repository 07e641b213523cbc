#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velmor {

// A copyable handle on one cancellation flag. Whoever starts long-lived work keeps a
// token and cancels it to stop the work; the work checks the flag at its suspension
// points or registers a callback to be woken. Main-thread only.
class CancellationToken {
public:
    using CallbackId = std::uint64_t;

    CancellationToken();

    // Sets the flag and runs the registered callbacks once, in registration order.
    void cancel() const;
    bool isCancelled() const;

    // Runs at once when already cancelled (and returns 0).
    CallbackId onCancel(std::function<void()> callback) const;
    void removeCallback(CallbackId id) const;

private:
    struct State {
        bool cancelled = false;
        CallbackId nextId = 1;
        std::map<CallbackId, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

} // namespace velmor
