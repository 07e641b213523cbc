#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Status codes of the callable protocol, numbered like the canonical gRPC codes.
namespace velmor::functions::status {

constexpr int ok = 0;
constexpr int cancelled = 1;
constexpr int unknown = 2;
constexpr int invalidArgument = 3;
constexpr int deadlineExceeded = 4;
constexpr int notFound = 5;
constexpr int alreadyExists = 6;
constexpr int permissionDenied = 7;
constexpr int resourceExhausted = 8;
constexpr int failedPrecondition = 9;
constexpr int aborted = 10;
constexpr int outOfRange = 11;
constexpr int unimplemented = 12;
constexpr int internal = 13;
constexpr int unavailable = 14;
constexpr int dataLoss = 15;
constexpr int unauthenticated = 16;

// The wire name of a code ("NOT_FOUND"); "UNKNOWN" for a number outside 0...16.
QString name(int code);
// The code of a wire name, compared exactly; nothing for a name the protocol lacks.
std::optional<int> fromName(QStringView name);
// The lower-case hyphenated form ("not-found", "resource-exhausted").
QString codeText(int code);
// The code an HTTP status stands for when the answer carries no error object.
int fromHttpStatus(int httpStatus);

} // namespace velmor::functions::status
