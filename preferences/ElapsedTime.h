#pragma once

#include <QDateTime>
#include <QString>

namespace velmor {

// The time elapsed between two instants in words, its two largest units: "45 seconds",
// "1 minute, 5 seconds", "3 hours, 12 minutes", "2 days, 4 hours". A future instant
// counts as no time elapsed.
QString elapsedTimeText(const QDateTime& since, const QDateTime& now);

} // namespace velmor
