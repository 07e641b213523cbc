#pragma once

#include "bench/workspace/GuestWriter.h"
#include "bench/workspace/ShownQueue.h"

#include <QJsonObject>
#include <QList>
#include <cstdio>
#include <optional>

namespace velmor::bench {

// What a live-queue run found, each against its target.
struct LiveQueueFigures {
    int writes = 0;
    // The DJ's clicks meanwhile.
    int djPicks = 0;
    int djSkips = 0;
    // From a write's acknowledgement until the list shows its state or a later one.
    double latencyP50Ms = 0;
    double latencyP95Ms = 0;
    double latencyMaxMs = 0;
    int neverShown = 0; // writes whose state (or a later one) the list never showed
    double longestBlockMs = 0;
    int behindAtEnd = 0;   // writes not yet shown when the last one was acknowledged
    double catchUpMs = -1; // from then until the list equals the database; -1: never
    long matchCacheWrites = 0;
    double matchCacheWritesPerSecond = 0;
    double matchCacheMB = 0;
    double cpuPercent = 0; // of one core, while the guests wrote
    double openToFirstRowsMs = 0;
};

// The latency figures from the written states and what the list showed meanwhile.
void measureLatencies(const QList<WrittenState>& states, const QList<ShownQueueSampler::Sample>& samples,
                      LiveQueueFigures& figures);

QJsonObject toJson(const LiveQueueFigures& figures);
LiveQueueFigures liveQueueFiguresFromJson(const QJsonObject& object);

// One line per figure: the figure, today's value beside the baseline's when one is given,
// and the target.
void printFigures(std::FILE* out, const LiveQueueFigures& figures,
                  const std::optional<LiveQueueFigures>& baseline);

} // namespace velmor::bench
