#pragma once

#include "sources/PageRetryPacing.h"

namespace velmor::test {

// The readers' retry pacing shortened for tests: the same three attempts and the same
// bound on Retry-After, with retry k after k × 100 ms and a Retry-After second of 20 ms.
inline PageRetryPacing quickPacing() {
    using namespace std::chrono_literals;
    return PageRetryPacing{3, 100ms, 30, 20ms};
}

} // namespace velmor::test
