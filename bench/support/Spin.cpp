/*
 * Alternates checking done with processing the pending events, for at most 1 ms per round.
 */
#include "bench/support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace velmor::bench {

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // done is tested before the clock, so a condition already true returns true even with a
        // zero timeout.
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace velmor::bench
