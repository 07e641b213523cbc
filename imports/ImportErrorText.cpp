/*
 * Turns a stored failure back into the text the import's log prints beside the failure's
 * description.
 */
#include "imports/ImportErrorText.h"

#include "backend/CloudError.h"
#include "platform/errors/DomainError.h"

using namespace Qt::StringLiterals;

namespace velmor {

// The catches are tried in order, so a CloudError prints its own textual form before the domain
// form can take it.
QString importErrorPrintedWhole(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& e) {
        return e.textualForm();
    } catch (const DomainError& e) {
        return u"Error Domain="_s + e.domain() + u" Code="_s + QString::number(e.code()) + u" \""_s +
               e.localizedDescription() + u'"';
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Anything not derived from std::exception has no message to show.
        return u"unknown error"_s;
    }
}

} // namespace velmor
