#pragma once

#include <QDateTime>
#include <functional>

namespace velmor {

// The current time as the token stores read it; tests hand in their own.
using TokenClock = std::function<QDateTime()>;

inline QDateTime systemTokenTime() {
    return QDateTime::currentDateTimeUtc();
}

} // namespace velmor
