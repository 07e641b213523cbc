#pragma once

#include <QString>

namespace velmor {

// Writes one diagnostic line, whole and flushed at once, so the lines of every thread and
// service interleave in order. Safe from any thread. The one place that decides where the
// program's diagnostics go: standard output, and, when that output is the journal (the
// desktop started the program as a systemd unit), with the priority prefix the journal
// reads, so failures and warnings are filterable there.
void logLine(const QString& line);

} // namespace velmor
