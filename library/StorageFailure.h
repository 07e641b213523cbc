#pragma once

#include <QByteArray>
#include <QString>

namespace velmor {

// Whether an error number of a file operation says that the storage itself failed (a disk
// that gives read errors, a network share or drive that stopped answering or went away), as
// opposed to a file of its own (one that was removed, or that may not be read).
bool isStorageError(int error);

// Where a scan met the storage failing, and how.
struct StorageFailure {
    QByteArray path; // the file or folder the failing operation was on
    int error = 0;   // its error number

    // The system's words for the error.
    QString reason() const;
    // "the storage failed at <path>: <reason>", for the log.
    QString description() const;
};

} // namespace velmor
