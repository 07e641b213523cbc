/*
 * ErrorCenter keeps an optional current AppError and a shared reporter given at construction, and
 * signals every change of the current error.
 */
#pragma once

#include "backend/catalogue/AppError.h"
#include "backend/catalogue/ErrorReporter.h"

#include <QObject>
#include <memory>
#include <optional>

namespace velmor {

// Holds the current application error; only the shape exists. Main thread.
class ErrorCenter final : public QObject {
    Q_OBJECT
public:
    explicit ErrorCenter(std::shared_ptr<ErrorReporter> reporter, QObject* parent = nullptr)
        : QObject(parent), reporter_(std::move(reporter)) {}

    const std::optional<AppError>& current() const { return current_; }
    // Emits currentChanged on every call, even when the value is cleared or set again. AppError
    // has no equality, so no comparison is made.
    void setCurrent(std::optional<AppError> error) {
        current_ = std::move(error);
        Q_EMIT currentChanged();
    }
    const std::shared_ptr<ErrorReporter>& reporter() const { return reporter_; }

Q_SIGNALS:
    void currentChanged();

private:
    std::optional<AppError> current_;
    std::shared_ptr<ErrorReporter> reporter_;
};

} // namespace velmor
