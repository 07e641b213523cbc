#include "platform/auth/MemorySessionStore.h"

namespace velmor::auth {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load() {
    std::optional<QByteArray> copy = session_; // the task's return moves from what it is given
    co_return copy;
}

QCoro::Task<void> MemorySessionStore::save(QByteArray session) {
    if (session.isEmpty())
        session_.reset();
    else
        session_ = std::move(session);
    co_return;
}

} // namespace velmor::auth
