/*
 * Translates between the numeric codes declared in Status.h, their upper-case wire names, their
 * lower-case hyphenated forms and HTTP statuses. One table indexed by code holds the wire names,
 * so each name's position must equal its constant; name, fromName and codeText all read it, while
 * fromHttpStatus maps only the statuses it lists and sends every other one to unknown.
 */
#include "platform/functions/Status.h"

#include <array>

using namespace Qt::StringLiterals;

namespace velmor::functions::status {

namespace {

const std::array<QString, 17>& names() {
    // Built once on first use; entry i is the name of code i, so index 5 must be "NOT_FOUND"
    // because notFound is 5.
    static const std::array<QString, 17> table{u"OK"_s,
                                               u"CANCELLED"_s,
                                               u"UNKNOWN"_s,
                                               u"INVALID_ARGUMENT"_s,
                                               u"DEADLINE_EXCEEDED"_s,
                                               u"NOT_FOUND"_s,
                                               u"ALREADY_EXISTS"_s,
                                               u"PERMISSION_DENIED"_s,
                                               u"RESOURCE_EXHAUSTED"_s,
                                               u"FAILED_PRECONDITION"_s,
                                               u"ABORTED"_s,
                                               u"OUT_OF_RANGE"_s,
                                               u"UNIMPLEMENTED"_s,
                                               u"INTERNAL"_s,
                                               u"UNAVAILABLE"_s,
                                               u"DATA_LOSS"_s,
                                               u"UNAUTHENTICATED"_s};
    return table;
}

} // namespace

QString name(int code) {
    // Codes outside the table, such as -1 or 17, fall back to the "UNKNOWN" entry instead of
    // indexing past the array.
    if (code < ok || code > unauthenticated)
        return names()[unknown];
    return names()[static_cast<std::size_t>(code)];
}

std::optional<int> fromName(QStringView text) {
    const auto& table = names();
    // Linear scan of the 17 entries; the index of the exact, case-sensitive match is the code, so
    // "not_found" yields nothing.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

QString codeText(int code) {
    // For example 8 gives "RESOURCE_EXHAUSTED", lowered with underscores turned to hyphens:
    // "resource-exhausted"; an out-of-range code gives "unknown".
    return name(code).toLower().replace(u'_', u'-');
}

int fromHttpStatus(int httpStatus) {
    // Every 2xx is success; a 3xx or an unlisted 4xx or 5xx, such as 302 or 502, falls to unknown.
    if (httpStatus >= 200 && httpStatus < 300)
        return ok;
    switch (httpStatus) {
    case 400:
        return invalidArgument;
    case 401:
        return unauthenticated;
    case 403:
        return permissionDenied;
    case 404:
        return notFound;
    case 409:
        return aborted;
    case 429:
        return resourceExhausted;
    case 499:
        return cancelled;
    case 500:
        return internal;
    case 501:
        return unimplemented;
    case 503:
        return unavailable;
    case 504:
        return deadlineExceeded;
    default:
        return unknown;
    }
}

} // namespace velmor::functions::status
