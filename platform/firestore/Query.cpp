/*
 * Refinements work by copying: each one copies the whole query, appends a filter or order or sets
 * the limit, and leaves the original untouched. canonicalId writes the collection, the filters
 * (values in their tagged JSON form), the orders and the limit as one JSON text, in the order they
 * were added.
 */
#include "platform/firestore/Query.h"

#include "platform/firestore/ValueJson.h"

namespace velmor::firestore {

Query::Query(std::string collectionPath) : collectionPath_(std::move(collectionPath)) {}

Query Query::whereEqual(std::string field, Value value) const {
    Query copy = *this;
    copy.filters_.push_back(Filter{std::move(field), std::move(value)});
    return copy;
}

Query Query::orderBy(std::string field, bool descending) const {
    Query copy = *this;
    copy.orders_.push_back(Order{std::move(field), descending});
    return copy;
}

Query Query::limit(int count) const {
    Query copy = *this;
    copy.limit_ = count;
    return copy;
}

std::string Query::canonicalId() const {
    nlohmann::json filters = nlohmann::json::array();
    for (const auto& filter : filters_)
        filters.push_back(nlohmann::json::array({filter.field, detail::toJson(filter.value)}));
    nlohmann::json orders = nlohmann::json::array();
    for (const auto& order : orders_)
        orders.push_back(nlohmann::json::array({order.field, order.descending ? "desc" : "asc"}));
    nlohmann::json j{{"c", collectionPath_}, {"f", std::move(filters)}, {"o", std::move(orders)}};
    // There is no "l" key when no limit was set, so an unlimited query and limit(0) give different
    // texts.
    if (limit_)
        j["l"] = *limit_;
    return j.dump();
}

} // namespace velmor::firestore
