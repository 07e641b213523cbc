#pragma once

namespace velmor {

// Progress of the fresh matching in hand: current requests matched out of total.
struct MatchingProgress {
    int current = 0;
    int total = 0;

    friend bool operator==(const MatchingProgress&, const MatchingProgress&) = default;
};

} // namespace velmor
