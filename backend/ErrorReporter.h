#pragma once

#include "backend/AppError.h"
#include "backend/ErrorContext.h"

namespace velmor {

// Where error reports would go. Only the shape exists: the reporters do nothing.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const AppError& error, const ErrorContext& context) = 0;
};

class CrashLogReporter final : public ErrorReporter {
public:
    void report(const AppError&, const ErrorContext&) override {}
};

class BackendErrorReporter final : public ErrorReporter {
public:
    void report(const AppError&, const ErrorContext&) override {}
};

} // namespace velmor
