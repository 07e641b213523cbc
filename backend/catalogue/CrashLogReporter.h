#pragma once

#include "backend/catalogue/ErrorReporter.h"

namespace velmor {

// The crash log's reporter; only the shape exists.
class CrashLogReporter final : public ErrorReporter {
public:
    void report(const AppError&, const ErrorContext&) override {}
};

} // namespace velmor
