#pragma once

#include "backend/catalogue/AppError.h"
#include "backend/catalogue/ErrorContext.h"

namespace velmor {

// Where error reports would go. Only the shape exists: the reporters do nothing.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const AppError& error, const ErrorContext& context) = 0;
};

} // namespace velmor
