#include "preferences/FailureText.h"

#include "platform/errors/ErrorDescription.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace velmor {

FailureText failureText(const std::exception_ptr& failure) {
    QString full;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // A DomainError's text here is its domain, code and description.
        full = QString::fromUtf8(e.what());
    } catch (...) {
        full = u"unknown error"_s;
    }
    return {full, errorDescription(failure)};
}

} // namespace velmor
