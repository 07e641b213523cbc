#pragma once

#include "platform/firestore/Document.h"
#include "platform/firestore/Query.h"
#include "platform/firestore/Value.h"

#include <vector>

namespace velmor::firestore::detail {

// The service's ordering of values: null < booleans < numbers (integers and doubles
// together, NaN first) < timestamps < strings (by UTF-8 bytes) < arrays < maps.
int compareValues(const Value& a, const Value& b);

// Orders documents as the query's result: by its orders, then by document path in the
// direction of the last order.
class DocumentOrder {
public:
    explicit DocumentOrder(const Query& query) : query_(query) {}
    bool operator()(const DocumentSnapshot& a, const DocumentSnapshot& b) const;

private:
    const Query& query_;
};

// The query's result from an unordered set of matching documents: sorted and limited.
std::vector<DocumentSnapshot> orderedResult(const Query& query, std::vector<DocumentSnapshot> documents);

} // namespace velmor::firestore::detail
