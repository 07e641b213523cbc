#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace velmor {

// Coroutines of one thread waiting for something that thread will tell them of: each is
// resumed exactly once, by the next resumeAll. (Waiting on a Qt signal through QCoro instead
// goes through a queued call, and a second emission before the first arrives calls into a
// wait that has already ended.)
class WaitingCoroutines {
public:
    struct Awaiter {
        WaitingCoroutines& waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiting.handles_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return {*this}; }
    bool empty() const { return handles_.empty(); }

    // Resumes, one after another, every coroutine waiting now; one that waits again
    // meanwhile waits for the next call.
    void resumeAll() {
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(handles_, {});
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

private:
    std::vector<std::coroutine_handle<>> handles_;
};

} // namespace velmor
