#pragma once

#include <chrono>
#include <random>

namespace velmor::firestore {

// The pacing of attempts against a server that refuses or drops a listen: 1 s, growing by
// half each failure up to a minute, each delay jittered by ±50 % so that many clients do not
// return at once. One object per road of attempts; not thread-safe.
class Backoff {
public:
    Backoff();

    // The wait before the next attempt; the one after it is longer, up to the bound.
    std::chrono::milliseconds next();
    // The attempts worked: the next failure waits the shortest time again.
    void reset();

private:
    double delayMs_;
    std::mt19937_64 random_;
};

} // namespace velmor::firestore
