/*
 * localizedDescription picks a DomainError's own description through dynamic_cast.
 * errorDescription always uses what(), which for a DomainError also holds the domain and code. The
 * exception_ptr overloads rethrow and delegate through textOf.
 */
#include "platform/errors/ErrorText.h"

#include "platform/errors/DomainError.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString unknownError = u"Unknown error"_s;

template <typename Text> QString textOf(const std::exception_ptr& error, Text text) {
    try {
        // A null pointer skips the rethrow, and an exception not derived from std::exception is
        // swallowed; both end in "Unknown error".
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return text(e);
    } catch (...) {
    }
    return unknownError;
}

} // namespace

QString localizedDescription(const std::exception& error) {
    if (const auto* domainError = dynamic_cast<const DomainError*>(&error))
        return domainError->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString localizedDescription(const std::exception_ptr& error) {
    return textOf(error, [](const std::exception& e) { return localizedDescription(e); });
}

QString errorDescription(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QString errorDescription(const std::exception_ptr& error) {
    return textOf(error, [](const std::exception& e) { return errorDescription(e); });
}

} // namespace velmor
