#pragma once

#include <QString>

namespace velmor::notifications {

// Posted by the Apple sign-in after the anonymous sign-in that follows a sign-out;
// nothing observes it.
inline const QString didAuthReady = QStringLiteral("didAuthReady");

} // namespace velmor::notifications
