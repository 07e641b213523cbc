#pragma once

#include <QTimer>
#include <chrono>

namespace velmor {
class RequestQueueWithMatchesView;
}

namespace velmor::bench {

// The DJ's own hand at the request list while the guests write: every `interval` one click
// on a row the list shows, in turn a pick (a proposed file of the row, opened first when it
// is closed) and a skip (its Skip or Include button). The clicks reach the rows' own
// buttons, so they take the path a mouse click takes: the row, the view model, the match
// cache and the saved choices.
class DJHand {
public:
    DJHand(const RequestQueueWithMatchesView& list, std::chrono::milliseconds interval);
    void start();
    void stop();
    int picks() const { return picks_; }
    int skips() const { return skips_; }

private:
    void act();

    const RequestQueueWithMatchesView& list_;
    QTimer timer_;
    int turn_ = 0;
    int picks_ = 0;
    int skips_ = 0;
};

} // namespace velmor::bench
