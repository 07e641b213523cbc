#pragma once

#include <chrono>

namespace velmor {

// How a playlist read tries a later page again before it stops with what it has: the
// pacing of the import's own rate-limit retries. Tests shorten it.
struct PageRetryPacing {
    // Requests of one page at most, the first one included (a renewed token aside).
    int maxAttempts = 3;
    // The wait before retry k is k times this, unless the service said how long to wait.
    std::chrono::milliseconds step{2000};
    // The longest Retry-After waited for: a service that asks for more is not asked again.
    int longestRetryAfterSeconds = 30;
    // How long one second of a Retry-After lasts here.
    std::chrono::milliseconds retryAfterSecond{1000};
};

} // namespace velmor
