#pragma once

#include "platform/auth/SessionStore.h"

namespace velmor::auth {

// Keeps nothing beyond the process: the DJ signs in again at the next start.
class MemorySessionStore final : public SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray session) override;

private:
    std::optional<QByteArray> session_;
};

} // namespace velmor::auth
