#pragma once

#include "library/ExportFormat.h"

#include <QString>
#include <functional>
#include <optional>

namespace velmor {

// The save panel of the chart export: a window of its own (not attached to the sheet that
// opens it) that lets the DJ create folders, restricted to the format's file type and
// proposing a file name. Behind an interface so tests can answer it without a display.
class ChartSavePanel {
public:
    // The confirmed destination path, or none when the DJ cancelled.
    using Completion = std::function<void(std::optional<QString> destination)>;

    virtual ~ChartSavePanel() = default;
    // Opens the panel and returns at once; the completion runs once, when the panel ends.
    virtual void open(const QString& proposedName, ExportFormat format, Completion completion) = 0;
};

// The real panel: a non-modal QFileDialog in save mode, starting in the home folder.
class QtChartSavePanel final : public ChartSavePanel {
public:
    void open(const QString& proposedName, ExportFormat format, Completion completion) override;
};

} // namespace velmor
