#pragma once

#include "platform/firestore/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor::firestore {

// One document as read: its id (last path segment), full relative path
// ("events/ABC123/requests/x") and fields. A read of a missing document gives
// exists == false and no fields.
struct DocumentSnapshot {
    std::string id;
    std::string path;
    bool exists = false;
    MapValue data;
    std::optional<Timestamp> updateTime;
};

struct QuerySnapshot {
    std::vector<DocumentSnapshot> documents;
    std::optional<Timestamp> readTime;
    // True when the documents come from the local cache rather than the server.
    bool fromCache = false;
};

} // namespace velmor::firestore
