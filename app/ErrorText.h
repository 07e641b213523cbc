#pragma once

#include <QString>
#include <exception>

namespace velmor {

// The description of a caught error for a log line.
QString errorDescription(const std::exception_ptr& error);

} // namespace velmor
