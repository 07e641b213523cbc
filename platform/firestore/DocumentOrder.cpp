/*
 * Puts query results in the order the service returns them. compareValues ranks two values by
 * typeOrder first and only then within the type, recursing into arrays and maps. DocumentOrder
 * applies it over the query's orders, with comparePaths as the final tie-break, and orderedResult
 * sorts with it and cuts to the limit. Every helper returns -1, 0 or 1.
 */
#include "platform/firestore/DocumentOrder.h"

#include <algorithm>
#include <cmath>

namespace velmor::firestore::detail {

namespace {

// Only the relative rank matters, and integers and doubles share one rank. Any alternative not
// listed here ranks after maps.
int typeOrder(const Value& v) {
    if (v.is<Null>())
        return 0;
    if (v.is<bool>())
        return 1;
    if (v.is<std::int64_t>() || v.is<double>())
        return 2;
    if (v.is<Timestamp>())
        return 3;
    if (v.is<std::string>())
        return 4;
    if (v.is<ArrayValue>())
        return 8;
    if (v.is<MapValue>())
        return 9;
    return 10;
}

template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares without turning the integer into a double, which would lose precision above 2^53.
// Example: i = -3, d = -3.5 truncates to -3, the whole parts match, and the fraction -0.5 gives
// threeWay(0.0, -0.5) = 1, so -3 > -3.5.
int compareIntDouble(std::int64_t i, double d) {
    if (std::isnan(d))
        return 1;
    // Doubles beyond the integer range order outside of it.
    if (d >= 9223372036854775808.0)
        return -1;
    if (d < -9223372036854775808.0)
        return 1;
    // Past the checks above, the truncated value fits int64: 2^63 is excluded, and -2^63 is exact.
    const double truncated = std::trunc(d);
    const auto whole = static_cast<std::int64_t>(truncated);
    if (i != whole)
        return threeWay(i, whole);
    return threeWay(0.0, d - truncated);
}

int compareNumbers(const Value& a, const Value& b) {
    const auto* ai = a.get<std::int64_t>();
    const auto* bi = b.get<std::int64_t>();
    if (ai && bi)
        return threeWay(*ai, *bi);
    if (ai)
        return compareIntDouble(*ai, *b.get<double>());
    // The arguments are swapped here, so the sign is flipped back.
    if (bi)
        return -compareIntDouble(*bi, *a.get<double>());
    const double x = *a.get<double>(), y = *b.get<double>();
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
    return threeWay(x, y);
}

// Compares segment by segment, so '/' never competes with other characters. "events/A" sorts
// before "events-old/B" because "events" is a prefix of "events-old", even though '/' sorts after
// '-'. When all shared segments match, the path with fewer segments comes first.
int comparePaths(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i <= a.size() && j <= b.size()) {
        const auto ea = std::min(a.find('/', i), a.size());
        const auto eb = std::min(b.find('/', j), b.size());
        const int c = a.compare(i, ea - i, b, j, eb - j);
        if (c != 0)
            return c < 0 ? -1 : 1;
        const bool endA = ea == a.size(), endB = eb == b.size();
        if (endA || endB)
            return endA == endB ? 0 : (endA ? -1 : 1);
        i = ea + 1;
        j = eb + 1;
    }
    return 0;
}

} // namespace

int compareValues(const Value& a, const Value& b) {
    const int ta = typeOrder(a), tb = typeOrder(b);
    if (ta != tb)
        return threeWay(ta, tb);
    switch (ta) {
    case 1:
        return threeWay(*a.get<bool>(), *b.get<bool>());
    case 2:
        return compareNumbers(a, b);
    case 3:
        return threeWay(*a.get<Timestamp>(), *b.get<Timestamp>());
    case 4: {
        const int c = a.get<std::string>()->compare(*b.get<std::string>());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 8: {
        const auto& x = *a.get<ArrayValue>();
        const auto& y = *b.get<ArrayValue>();
        // An equal prefix leaves the shorter array first, e.g. [1, 2] before [1, 2, 3].
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            if (const int c = compareValues(x[i], y[i]))
                return c;
        return threeWay(x.size(), y.size());
    }
    case 9: {
        const auto& x = *a.get<MapValue>();
        const auto& y = *b.get<MapValue>();
        // Walks both maps in their iteration order, comparing key and then value, pair by pair.
        auto ix = x.begin();
        auto iy = y.begin();
        for (; ix != x.end() && iy != y.end(); ++ix, ++iy) {
            if (const int c = ix->first.compare(iy->first))
                return c < 0 ? -1 : 1;
            if (const int c = compareValues(ix->second, iy->second))
                return c;
        }
        return threeWay(x.size(), y.size());
    }
    // Nulls, and any two values of an unlisted kind, compare equal.
    default:
        return 0;
    }
}

// Strict "a before b" for std::sort, and a descending order flips the sense of a nonzero
// comparison. A document lacking the field sorts before one that has it. When both lack it, the
// next order decides.
bool DocumentOrder::operator()(const DocumentSnapshot& a, const DocumentSnapshot& b) const {
    bool lastDescending = false;
    for (const auto& order : query_.orders()) {
        lastDescending = order.descending;
        int c = 0;
        if (order.field == "__name__") {
            c = comparePaths(a.path, b.path);
        } else {
            const auto fa = a.data.find(order.field);
            const auto fb = b.data.find(order.field);
            if (fa == a.data.end() || fb == b.data.end())
                c = threeWay(fa != a.data.end(), fb != b.data.end());
            else
                c = compareValues(fa->second, fb->second);
        }
        if (c != 0)
            return order.descending ? c > 0 : c < 0;
    }
    // When every order ties, the path decides, in the direction of the last order, or ascending
    // when there are no orders.
    const int c = comparePaths(a.path, b.path);
    return lastDescending ? c > 0 : c < 0;
}

std::vector<DocumentSnapshot> orderedResult(const Query& query, std::vector<DocumentSnapshot> documents) {
    std::sort(documents.begin(), documents.end(), DocumentOrder(query));
    if (query.limitCount() && documents.size() > static_cast<std::size_t>(*query.limitCount()))
        documents.resize(static_cast<std::size_t>(*query.limitCount()));
    return documents;
}

} // namespace velmor::firestore::detail
