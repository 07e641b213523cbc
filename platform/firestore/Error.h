#pragma once

#include "platform/errors/AuthenticationRequired.h"

#include <string>

namespace velmor::firestore {

// The database's canonical error codes (gRPC status codes).
enum class ErrorCode : int {
    ok = 0,
    cancelled = 1,
    unknown = 2,
    invalidArgument = 3,
    deadlineExceeded = 4,
    notFound = 5,
    alreadyExists = 6,
    permissionDenied = 7,
    resourceExhausted = 8,
    failedPrecondition = 9,
    aborted = 10,
    outOfRange = 11,
    unimplemented = 12,
    internal = 13,
    unavailable = 14,
    dataLoss = 15,
    unauthenticated = 16,
};

// A failed operation: the canonical code and the server's (or the client's) message.
struct Error {
    ErrorCode code = ErrorCode::unknown;
    std::string message;

    int numericCode() const { return static_cast<int>(code); }
};

// What a call fails with, unsent, while a user is signed in whose token cannot be had.
inline Error noTokenError() {
    return Error{ErrorCode::unauthenticated, authenticationRequiredMessage};
}

} // namespace velmor::firestore
