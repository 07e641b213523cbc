#pragma once

#include <QString>
#include <exception>

namespace velmor {

// The description of a caught error, as a log line or an error row shows it: a
// DomainError's localized description, another exception's own text.
QString errorDescription(const std::exception_ptr& error);

} // namespace velmor
