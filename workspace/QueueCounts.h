#pragma once

#include "library/SongMatch.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace velmor {

// What the header counts of the queue: one match per request.
struct QueueCounts {
    int requests = 0;
    int matched = 0; // with a file that goes into the playlist
    int skipped = 0;
    int pending = 0; // neither a file nor skipped
    bool isReadyToExport = false;

    friend bool operator==(const QueueCounts&, const QueueCounts&) = default;
};

QueueCounts countQueue(const QList<SongMatch>& matches);
// "2 matched, 1 skipped - Ready to export" or "1 songs need selection".
QString statusText(const QueueCounts& counts);

} // namespace velmor

Q_DECLARE_METATYPE(velmor::QueueCounts)
