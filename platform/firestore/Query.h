#pragma once

#include "platform/firestore/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor::firestore {

// A query on one collection: equality filters (all must hold), orders and a limit.
// Field names are top-level names taken literally ("a.b" is one field, not a path);
// "__name__" orders by document path. Immutable; every refinement returns a new query,
// so they chain:
//   Query("events").whereEqual("ownerUid", uid).orderBy("createdAt", true).limit(100)
class Query {
public:
    struct Filter {
        std::string field;
        Value value;
        friend bool operator==(const Filter&, const Filter&) = default;
    };
    struct Order {
        std::string field;
        bool descending = false;
        friend bool operator==(const Order&, const Order&) = default;
    };

    // The collection's path relative to the database root, e.g. "events/ABC123/requests".
    explicit Query(std::string collectionPath);

    Query whereEqual(std::string field, Value value) const;
    Query orderBy(std::string field, bool descending = false) const;
    Query limit(int count) const;

    const std::string& collectionPath() const { return collectionPath_; }
    const std::vector<Filter>& filters() const { return filters_; }
    const std::vector<Order>& orders() const { return orders_; }
    const std::optional<int>& limitCount() const { return limit_; }

    // A stable text naming the query (collection, filters, orders, limit); two queries
    // with the same text select the same documents.
    std::string canonicalId() const;

    friend bool operator==(const Query&, const Query&) = default;

private:
    std::string collectionPath_;
    std::vector<Filter> filters_;
    std::vector<Order> orders_;
    std::optional<int> limit_;
};

} // namespace velmor::firestore
