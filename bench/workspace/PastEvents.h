#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::bench {

// A DJ's history as the match cache keeps it: one file per past event, each with 200 requests
// of 10 candidates, every third candidate carrying a cover, most requests with a chosen file
// and a few skipped, the files between 40 and 70 MB. Written by the match cache itself, as the
// program writes them. The same count gives the same files.
struct PastEvents {
    QString folder;       // the match-cache folder
    QStringList eventIds; // in the order they were made (the listing order of 40 or fewer)
    // The one the benchmarks open: the largest of the 40 first that the folder holds, so that
    // 40 and 200 events differ only in the rest of the history.
    QString opened;
    double megabytes = 0;
};

inline constexpr int pastEventRequests = 200;

// `count` past events, in a folder of their own below `root`: made on the first call, then
// found again. Up to 40, some of the 40 first events, spread over the sizes (the 40 files made
// once, the smaller folders as hard links to them); above, the first `count` of 200 (the 40 and
// 160 more made once, 2.2 and 11 GB: the history of a DJ with years of events). Nothing when
// the files cannot be written.
std::optional<PastEvents> pastEvents(const QString& root, int count);

// Every byte of the events' files read once, so that what is timed next finds them in the page
// cache.
void warm(const PastEvents& events);
// The events' files, all but `except`'s, out of the page cache, as after a restart of the machine
// or a day of other work: what is timed next reads them from the storage. `except`'s is read
// into it, as an event's file just written or opened would be.
void cool(const PastEvents& events, const QString& except = {});

// Waits until the match-cache store has read the whole history its first lookup listed. Where the
// first lookup reads it all before it answers (older code), there is nothing to wait for.
template <typename Store> void waitForWholeHistory(Store& store) {
    if constexpr (requires { store.waitForLoading(); })
        QCoro::waitFor(store.waitForLoading());
}

} // namespace velmor::bench
