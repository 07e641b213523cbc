#pragma once

#include <QString>

namespace velmor {

// What the DJ is to know of the last scan beyond the folders it could not open: why it left
// the library as it was, or that the library it made could not be saved.
struct ScanProblem {
    enum class Kind {
        // The storage failed under the walk or a read, or the folder went away during the
        // scan: what was read is not the folder's content, so the library stays as it was.
        storageFailed,
        // No audio file at all where the library held some: a drive or share that is not
        // connected leaves its folder empty, so the library stays as it was.
        folderEmpty,
        // The new library is in use, but its file could not be written: the next start
        // finds the library saved before.
        notSaved,
    };
    Kind kind = Kind::storageFailed;
    QString folderPath; // the music folder concerned (not for notSaved)
    // The system's words: the storage's error (storageFailed), the write's failure (notSaved).
    QString reason;
    bool folderGone = false;  // storageFailed: the folder went away rather than failing to answer
    bool libraryKept = false; // a library from before stays in use

    // The DJ's sentences, the folder named as `shownFolder`.
    QString message(const QString& shownFolder) const;
    // The log line of a scan that stopped for this problem, `why` saying what it met.
    QString stopLine(const QString& why) const;
};

} // namespace velmor
