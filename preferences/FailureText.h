#pragma once

#include <QString>
#include <exception>

namespace velmor {

// A caught failure in the two forms the log and the DJ get: the full text (domain, code
// and message) and the localized description alone.
struct FailureText {
    QString full;
    QString localized;
};
FailureText failureText(const std::exception_ptr& failure);

} // namespace velmor
