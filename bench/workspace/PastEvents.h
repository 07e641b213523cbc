#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmor::bench {

// A DJ's history as the match cache keeps it: one file per past event, each with 200 requests
// of 10 candidates, every third candidate carrying a cover, most requests with a chosen file
// and a few skipped, the files between 40 and 70 MB. Written by the match cache itself, as the
// program writes them. The same count gives the same files.
struct PastEvents {
    QString folder;       // the match-cache folder
    QStringList eventIds; // in the folder's listing order
    double megabytes = 0;
};

inline constexpr int pastEventRequests = 200;

// The first `count` of the 40 past events, in a folder of their own below `root`: made on the
// first call (the 40 files once, the smaller folders as hard links to some of them, spread
// over the sizes), then found again. Nothing when the files cannot be written.
std::optional<PastEvents> pastEvents(const QString& root, int count);

// Every byte of the events' files read once, so that what is timed next finds them in the page
// cache.
void warm(const PastEvents& events);

} // namespace velmor::bench
