#pragma once

#include <functional>

namespace velmor::firestore {

// Owns one snapshot listener: destroying it or calling remove() stops the listener and
// removes its target from the stream. Once removed on the executor's thread, the
// listener's callback never runs again. Move-only; an empty registration does nothing.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> remover) : remover_(std::move(remover)) {}
    ListenerRegistration(ListenerRegistration&& other) noexcept : remover_(std::move(other.remover_)) {
        other.remover_ = nullptr;
    }
    ListenerRegistration& operator=(ListenerRegistration&& other) noexcept {
        if (this != &other) {
            remove();
            remover_ = std::move(other.remover_);
            other.remover_ = nullptr;
        }
        return *this;
    }
    ListenerRegistration(const ListenerRegistration&) = delete;
    ListenerRegistration& operator=(const ListenerRegistration&) = delete;
    ~ListenerRegistration() { remove(); }

    // Idempotent.
    void remove() {
        if (auto remover = std::move(remover_)) {
            remover_ = nullptr;
            remover();
        }
    }
    bool active() const { return static_cast<bool>(remover_); }

private:
    std::function<void()> remover_;
};

} // namespace velmor::firestore
