#pragma once

#include <QString>
#include <exception>

namespace velmor {

// A caught failure of an action ("delete account"): logs "❌ Failed to <action>: " with the
// full text (domain, code and message), and returns the DJ's line, "Failed to <action>: "
// with the localized description alone.
QString failureText(const QString& action, const std::exception_ptr& failure);

} // namespace velmor
