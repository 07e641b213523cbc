#pragma once

#include <QString>
#include <QtGlobal>

namespace velmor {

// Progress of the running (or last) library scan. Never stored.
struct ScanProgress {
    QString currentFile;     // last path component of the file being read; empty before the first
    qint64 filesScanned = 0; // 1-based position of the file being read, set before it is read
    qint64 totalFiles = 0;   // audio files found for the running scan
    bool isComplete = false; // the scan has stored and saved its cache
};

} // namespace velmor
