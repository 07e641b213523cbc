/*
 * Builds the "Failed to <action>: " lead once, logs it with the detailed error description and
 * returns it with the localized one.
 */
#include "preferences/FailureText.h"

#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString failureText(const QString& action, const std::exception_ptr& failure) {
    const QString lead = u"Failed to "_s + action + u": "_s;
    logLine(u"❌ "_s + lead + errorDescription(failure));
    return lead + localizedDescription(failure);
}

} // namespace velmor
