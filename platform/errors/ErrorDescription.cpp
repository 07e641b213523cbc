/*
 * Recovers a caught error's text by rethrowing it and catching by type.
 */
#include "platform/errors/ErrorDescription.h"

#include "platform/errors/DomainError.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString errorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& e) {
        return e.localizedDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace velmor
