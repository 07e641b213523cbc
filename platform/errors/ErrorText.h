#pragma once

#include <QString>
#include <exception>

namespace velmor {

// The two texts of a caught error, worded in this one place.

// The error's localized description, as a person reads it: a DomainError's own
// description, any other exception's message ("Unknown error" for what is none).
QString localizedDescription(const std::exception& error);
QString localizedDescription(const std::exception_ptr& error);

// The error's description for a log line: a DomainError's domain, code and description,
// any other exception's message ("Unknown error" for what is none).
QString errorDescription(const std::exception& error);
QString errorDescription(const std::exception_ptr& error);

} // namespace velmor
