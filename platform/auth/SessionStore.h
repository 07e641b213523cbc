#pragma once

#include <QByteArray>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::auth {

// Where the signed-in session (its refresh token and user) is kept between runs.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    // The stored session, or nothing.
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    // Replaces the stored session; an empty value removes it.
    virtual QCoro::Task<void> save(QByteArray session) = 0;
};

} // namespace velmor::auth
