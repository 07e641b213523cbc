/*
 * Checks that the local ordering helpers agree with the service. compareValues must rank values
 * both across kinds and within a kind. orderedResult must sort snapshots by the query's orders,
 * break ties by document path and then apply the limit.
 */
#include "platform/firestore/DocumentOrder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace velmor::firestore;
using velmor::firestore::detail::compareValues;
using velmor::firestore::detail::orderedResult;

// Listener arrays are sorted locally, so the client must order values exactly as the service does.
TEST(DocumentOrder, ValuesOrderAsTheServiceOrdersThem) {
    const double nan = std::nan("");
    const struct {
        Value lower;
        // Each pair is strictly ordered, and the pairs run through the kinds: null, booleans, NaN,
        // numbers, timestamps, strings, arrays, maps. Arrays and maps compare entry by entry, and
        // a shorter prefix sorts first.
        Value higher;
    } pairs[] = {
        {Null{}, false},
        {false, true},
        {true, nan},
        {nan, std::numeric_limits<std::int64_t>::min()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::min()},
        {2, 2.5},
        {2.5, 3},
        {std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max()},
        {std::numeric_limits<std::int64_t>::max(), 1e19},
        {1e300, Timestamp{0, 0}},
        {Timestamp{1, 5}, Timestamp{2, 0}},
        {Timestamp{9, 0}, ""},
        {"B", "a"},
        {"a", "ab"},
        {"z", "é"}, // UTF-8 bytes, not code points of a locale
        {"é", ArrayValue{}},
        {ArrayValue{1}, ArrayValue{1, 0}},
        {ArrayValue{2}, ArrayValue{"a"}},
        {ArrayValue{}, MapValue{}},
        {MapValue{{"a", 2}}, MapValue{{"b", 1}}},
        {MapValue{{"a", 1}}, MapValue{{"a", 1}, {"b", 0}}},
    };
    // Checks both directions and that each value equals itself.
    for (const auto& [lower, higher] : pairs) {
        EXPECT_LT(compareValues(lower, higher), 0);
        EXPECT_GT(compareValues(higher, lower), 0);
        EXPECT_EQ(compareValues(lower, lower), 0);
    }
    // Integers and doubles compare by value, and NaN counts as equal to itself.
    EXPECT_EQ(compareValues(3, 3.0), 0);
    EXPECT_EQ(compareValues(nan, nan), 0);
}

// Orders apply in turn, ties fall back to the document path in the last order's direction, then the limit
// cuts.
TEST(DocumentOrder, ResultIsSortedThenLimited) {
    auto doc = [](const std::string& id, MapValue data) {
        return DocumentSnapshot{id, "events/E/requests/" + id, true, std::move(data), std::nullopt};
    };
    // b and d tie on both score and at, so only their paths can separate them.
    const std::vector<DocumentSnapshot> documents{
        doc("a", {{"score", 5}, {"at", 2}}), doc("b", {{"score", 5}, {"at", 1}}),
        doc("c", {{"score", 9}, {"at", 3}}), doc("d", {{"score", 5}, {"at", 1}}),
        doc("e", {{"score", 1}, {"at", 0}})};
    auto order = [&](const Query& query) {
        std::vector<std::string> out;
        for (const auto& d : orderedResult(query, documents))
            out.push_back(d.id);
        return out;
    };
    const Query q("events/E/requests");
    EXPECT_EQ(order(q), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Trace: c (9) comes first. Then the score-5 tie a, b, d falls back to path in descending
    // order, giving d, b, a. Then e (1).
    EXPECT_EQ(order(q.orderBy("score", true)), (std::vector<std::string>{"c", "d", "b", "a", "e"}));
    // Among the score-5 documents, at ascending puts b and d (1) before a (2). The b/d tie falls
    // back to path in ascending order.
    EXPECT_EQ(order(q.orderBy("score", true).orderBy("at")),
              (std::vector<std::string>{"c", "b", "d", "a", "e"}));
    // Ascending gives e (1), then a, b, d by path, and the limit keeps two.
    EXPECT_EQ(order(q.orderBy("score").limit(2)), (std::vector<std::string>{"e", "a"}));
    EXPECT_EQ(order(q.limit(0)), (std::vector<std::string>{}));
}
