/*
 * Each token holds one shared flag and an id-ordered map of callbacks. Copies share that state, so
 * cancelling through any copy runs the callbacks registered through every copy.
 */
#include "platform/async/CancellationToken.h"

namespace velmor {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    if (state_->cancelled)
        return;
    state_->cancelled = true;
    // The map is moved out before the loop, so a callback that adds or removes callbacks leaves
    // the walk alone. An onCancel made after this point runs at once.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, callback] : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const {
    return state_->cancelled;
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback) const {
    if (state_->cancelled) {
        callback();
        return 0;
    }
    const auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancellationToken::removeCallback(CallbackId id) const {
    state_->callbacks.erase(id);
}

} // namespace velmor
