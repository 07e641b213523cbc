#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace velmor {

// Diagnostic context for an error report.
struct ErrorContext {
    std::optional<QString> screen;
    std::optional<QString> flow;
    std::optional<QString> eventId;
    std::optional<QString> userId;
    std::optional<bool> isForeground;
    std::optional<QString> network;

    // One entry per field that is set: "screen", "flow", "event_id", "user_id",
    // "is_foreground" (a bool), "network".
    QVariantMap customKeys() const;
};

} // namespace velmor
