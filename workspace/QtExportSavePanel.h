#pragma once

#include "workspace/ExportSavePanel.h"

namespace velmor {

// The real export save panel: a QFileDialog in save mode with no type filter.
class QtExportSavePanel final : public ExportSavePanel {
public:
    std::optional<QString> runModal(const QString& proposedName, QWidget* parent) override;
};

} // namespace velmor
