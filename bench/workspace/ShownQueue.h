#pragma once

#include "bench/workspace/GuestWriter.h"

#include <QList>
#include <QTimer>
#include <optional>

namespace velmor {
class RequestQueueWithMatchesView;
}

namespace velmor::bench {

// What the request list shows the DJ now: each row's request id and score, in the list's
// order. Nothing while a row's rank text disagrees with its place in the list.
std::optional<QueueState> shownQueue(const RequestQueueWithMatchesView& list);

// Whether the list shows its first rows: a row inside the viewport with its texts set.
bool showsFirstRows(const RequestQueueWithMatchesView& list);

// Reads the list every 5 ms and keeps each change with its time (steady clock, ns). The CPU
// time it spends reading is counted apart, so it can be left out of the program's.
class ShownQueueSampler {
public:
    struct Sample {
        qint64 ns = 0;
        std::optional<QueueState> queue;
    };

    explicit ShownQueueSampler(const RequestQueueWithMatchesView& list);
    void start();
    void stop();
    const QList<Sample>& samples() const { return samples_; }
    double ownCpuSeconds() const { return ownCpuNs_ / 1e9; }

private:
    void sample();

    const RequestQueueWithMatchesView& list_;
    QTimer timer_;
    QList<Sample> samples_;
    qint64 ownCpuNs_ = 0;
};

} // namespace velmor::bench
