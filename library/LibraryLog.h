#pragma once

#include <QString>

namespace velmor {

// One diagnostic line on standard output, flushed at once. Safe from any thread.
void libraryLog(const QString& line);

} // namespace velmor
