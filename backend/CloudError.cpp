/*
 * Converts any exception from a callable cloud function into a CloudError. fromCallableError looks
 * for a DomainError and picks the case from its user-info "code" text when that text is
 * recognised, otherwise from its integer status code. The message comes from user-info
 * "NSLocalizedDescription", then "details", then the error's own description. caseName and
 * textualForm render the result for diagnostics.
 */
#include "backend/CloudError.h"

#include "platform/errors/DomainError.h"
#include "platform/errors/ErrorText.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Matches the exact lowercase status names. Any other text yields nullopt, so the caller falls
// back to the integer code.
std::optional<CloudError::Kind> kindOfCodeText(const QString& code) {
    using Kind = CloudError::Kind;
    if (code == u"invalid-argument"_s)
        return Kind::invalidArgument;
    if (code == u"not-found"_s)
        return Kind::notFound;
    if (code == u"resource-exhausted"_s)
        return Kind::resourceExhausted;
    if (code == u"failed-precondition"_s)
        return Kind::failedPrecondition;
    if (code == u"permission-denied"_s)
        return Kind::permissionDenied;
    if (code == u"unauthenticated"_s)
        return Kind::unauthenticated;
    if (code == u"internal"_s)
        return Kind::internalError;
    return std::nullopt;
}

// Callable status codes, numbered like the canonical gRPC codes.
CloudError::Kind kindOfCode(int code) {
    using Kind = CloudError::Kind;
    // For example, 8 gives resourceExhausted, and any code without a case of its own becomes
    // unknown.
    switch (code) {
    case 3:
        return Kind::invalidArgument;
    case 5:
        return Kind::notFound;
    case 7:
        return Kind::permissionDenied;
    case 8:
        return Kind::resourceExhausted;
    case 9:
        return Kind::failedPrecondition;
    case 13:
        return Kind::internalError;
    case 16:
        return Kind::unauthenticated;
    default:
        return Kind::unknown;
    }
}

std::optional<QString> textEntry(const QVariantMap& userInfo, const QString& key) {
    const auto found = userInfo.constFind(key);
    // A present value of another type, such as an integer code, counts as absent and is not
    // converted.
    if (found == userInfo.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

// what_ keeps a std::string copy so what() can return a pointer that lives as long as the error.
// It is built from message_, which is declared and so initialized before it.
CloudError::CloudError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(message_.toStdString()) {}

QString CloudError::caseName(Kind kind) {
    switch (kind) {
    case Kind::invalidArgument:
        return u"invalidArgument"_s;
    case Kind::notFound:
        return u"notFound"_s;
    case Kind::resourceExhausted:
        return u"resourceExhausted"_s;
    case Kind::failedPrecondition:
        return u"failedPrecondition"_s;
    case Kind::permissionDenied:
        return u"permissionDenied"_s;
    case Kind::unauthenticated:
        return u"unauthenticated"_s;
    case Kind::internalError:
        return u"internalError"_s;
    case Kind::unknown:
        break;
    }
    // Reached for Kind::unknown and for any value outside the enumerators.
    return u"unknown"_s;
}

QString CloudError::textualForm() const {
    // For example, notFound with the message No event prints as notFound("No event").
    return caseName(kind_) + u"(\""_s + message_ + u"\")"_s;
}

CloudError CloudError::fromCallableError(const std::exception& error) {
    const auto* domainError = dynamic_cast<const DomainError*>(&error);
    if (!domainError) {
        // Not a domain-and-code error: no code to go by, its own text as message.
        return CloudError(Kind::unknown, localizedDescription(error));
    }
    const QVariantMap& userInfo = domainError->userInfo();
    // The fallback chain is NSLocalizedDescription, then details, then the description; value_or
    // computes each fallback even when an earlier entry exists.
    const QString message =
        textEntry(userInfo, u"NSLocalizedDescription"_s)
            .value_or(textEntry(userInfo, u"details"_s).value_or(domainError->localizedDescription()));
    std::optional<Kind> kind;
    // A recognised code text wins over the integer: the text "internal" with code 5 gives
    // internalError. An unrecognised or absent text leaves kind empty, so the integer decides.
    if (const auto code = textEntry(userInfo, u"code"_s))
        kind = kindOfCodeText(*code);
    return CloudError(kind.value_or(kindOfCode(domainError->code())), message);
}

} // namespace velmor
