#include "preferences/FailureText.h"

#include "platform/errors/DomainError.h"

using namespace Qt::StringLiterals;

namespace velmor {

FailureText failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError& e) {
        return {QString::fromUtf8(e.what()), e.localizedDescription()};
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return {text, text};
    } catch (...) {
        return {u"unknown error"_s, u"unknown error"_s};
    }
}

} // namespace velmor
