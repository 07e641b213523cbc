#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace velmor {

// The modal save panel of the playlist export: proposes a file name, allows any type.
// Behind an interface so tests can answer it without a display.
class ExportSavePanel {
public:
    virtual ~ExportSavePanel() = default;
    // The destination path the DJ confirmed, or none when cancelled.
    virtual std::optional<QString> runModal(const QString& proposedName, QWidget* parent) = 0;
};

} // namespace velmor
