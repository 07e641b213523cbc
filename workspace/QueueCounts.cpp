/*
 * Tallies a queue of matches into the header's counts and turns those counts into its status line.
 */
#include "workspace/QueueCounts.h"

#include "workspace/SongMatchChoice.h"

using namespace Qt::StringLiterals;

namespace velmor {

QueueCounts countQueue(const QList<SongMatch>& matches) {
    QueueCounts counts;
    counts.requests = static_cast<int>(matches.size());
    bool allDealtWith = true;
    for (const SongMatch& match : matches) {
        // Counted as matched when its file goes into the playlist, also with the skip flag set.
        if (chosenFile(match))
            ++counts.matched;
        if (match.isSkipped)
            ++counts.skipped;
        // A match with neither a selected file nor the skip flag is pending and keeps the queue
        // from being ready.
        if (!match.selectedFile && !match.isSkipped) {
            ++counts.pending;
            allDealtWith = false;
        }
    }
    // An empty queue is never ready, even though nothing in it is pending.
    counts.isReadyToExport = !matches.isEmpty() && allDealtWith;
    return counts;
}

QString statusText(const QueueCounts& counts) {
    if (counts.isReadyToExport) {
        return QString::number(counts.matched) + u" matched, "_s + QString::number(counts.skipped) +
               u" skipped - Ready to export"_s;
    }
    // When not ready, 2 pending gives "2 songs need selection"; an empty queue reads "0 songs need
    // selection".
    return QString::number(counts.pending) + u" songs need selection"_s;
}

} // namespace velmor
