#pragma once

#include "backend/catalogue/ErrorReporter.h"

namespace velmor {

// The backend's reporter; only the shape exists.
class BackendErrorReporter final : public ErrorReporter {
public:
    void report(const AppError&, const ErrorContext&) override {}
};

} // namespace velmor
