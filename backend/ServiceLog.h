#pragma once

#include <QString>

namespace velmor {

// Writes one diagnostic line to standard output and flushes it, so lines of the
// services interleave in order with those of the rest of the program.
void logLine(const QString& line);

} // namespace velmor
