#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/MainThread.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmor {

// An unbounded single-consumer stream of values, fed by a producer (typically a
// database listener) through its Continuation. The consumer owns the stream and awaits
// next() in a loop; next() yields nothing once the producer finished, or when the
// consumer's token is cancelled. A consumer that needs only the latest state (each value
// is a whole snapshot) awaits newest() instead, which drops the older values still waiting,
// so a slow consumer is never more than one value behind. Destroying the stream or cancelling the consumer
// runs the producer's termination handler once (which removes the listener). Main-thread only.
template <typename T> class AsyncStream {
    struct State {
        std::deque<T> buffer;
        bool finished = false;
        bool terminated = false;
        std::function<void()> onTermination;
        std::coroutine_handle<> waiter;
        std::optional<T>* slot = nullptr;

        void terminate() {
            if (terminated)
                return;
            terminated = true;
            finished = true;
            if (auto handler = std::exchange(onTermination, nullptr))
                handler();
        }
        void wake() {
            if (!waiter)
                return;
            auto handle = std::exchange(waiter, nullptr);
            slot = nullptr;
            postToMainThread([handle] { handle.resume(); });
        }
    };

public:
    // The producer's side. Holds the stream weakly: yielding into a stream that is gone
    // does nothing.
    class Continuation {
    public:
        void yield(T value) const {
            auto state = state_.lock();
            if (!state || state->finished)
                return;
            if (state->waiter && state->slot) {
                *state->slot = std::move(value);
                state->wake();
            } else {
                state->buffer.push_back(std::move(value));
            }
        }
        // Ends the stream after the values already buffered.
        void finish() const {
            auto state = state_.lock();
            if (!state || state->finished)
                return;
            state->finished = true;
            state->wake();
        }
        // Set before the stream is handed to its consumer.
        void setOnTermination(std::function<void()> handler) const {
            if (auto state = state_.lock())
                state->onTermination = std::move(handler);
        }
        bool isTerminated() const {
            auto state = state_.lock();
            return !state || state->terminated;
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::weak_ptr<State> state) : state_(std::move(state)) {}
        std::weak_ptr<State> state_;
    };

    // Builds a stream and hands its continuation to the producer's setup, which runs at once.
    explicit AsyncStream(const std::function<void(Continuation)>& setup) : state_(std::make_shared<State>()) {
        setup(Continuation(state_));
    }
    AsyncStream(AsyncStream&&) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { close(); }

    // Ends the stream from the consumer's side and runs the termination handler.
    void close() {
        if (state_) {
            state_->terminate();
            state_->wake();
        }
    }

    class NextAwaiter {
    public:
        bool await_ready() {
            if (token_.isCancelled()) {
                state_->terminate();
                return true;
            }
            if (!state_->buffer.empty()) {
                takeFromBuffer();
                return true;
            }
            return state_->finished;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            state_->waiter = handle;
            state_->slot = &result_;
            std::weak_ptr<State> weak = state_;
            callbackId_ = token_.onCancel([weak] {
                if (auto state = weak.lock()) {
                    state->terminate();
                    state->wake();
                }
            });
        }
        std::optional<T> await_resume() {
            if (callbackId_)
                token_.removeCallback(callbackId_);
            if (token_.isCancelled())
                return std::nullopt;
            // Values that came in while the resumption was on its way.
            if (newest_ && result_ && !state_->buffer.empty())
                takeFromBuffer();
            return std::move(result_);
        }

    private:
        friend class AsyncStream;
        NextAwaiter(std::shared_ptr<State> state, CancellationToken token, bool newest)
            : state_(std::move(state)), token_(std::move(token)), newest_(newest) {}
        void takeFromBuffer() {
            if (newest_) {
                result_ = std::move(state_->buffer.back());
                state_->buffer.clear();
            } else {
                result_ = std::move(state_->buffer.front());
                state_->buffer.pop_front();
            }
        }
        std::shared_ptr<State> state_;
        CancellationToken token_;
        bool newest_;
        std::optional<T> result_;
        CancellationToken::CallbackId callbackId_ = 0;
    };

    // The next value, or nothing when the stream ended or the token is cancelled.
    NextAwaiter next(CancellationToken token = {}) { return NextAwaiter(state_, std::move(token), false); }
    // The newest value, the older ones still waiting dropped; nothing as next() gives nothing.
    NextAwaiter newest(CancellationToken token = {}) { return NextAwaiter(state_, std::move(token), true); }

private:
    std::shared_ptr<State> state_;
};

} // namespace velmor
