#pragma once

#include "platform/firestore/Client.h"

#include <vector>

namespace velmor::test {

// Collects what one snapshot listener receives, in order.
struct SnapshotRecorder {
    std::vector<firestore::Result<firestore::QuerySnapshot>> received;

    std::function<void(firestore::Result<firestore::QuerySnapshot>)> callback() {
        return [this](firestore::Result<firestore::QuerySnapshot> result) {
            received.push_back(std::move(result));
        };
    }
    std::size_t errors() const {
        std::size_t count = 0;
        for (const auto& r : received)
            count += r.ok() ? 0 : 1;
        return count;
    }
    // The last snapshot received (there must be one and it must not be an error).
    const firestore::QuerySnapshot& last() const { return received.back().value(); }
};

} // namespace velmor::test
