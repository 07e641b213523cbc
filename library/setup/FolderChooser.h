#pragma once

#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace velmor {

// Asks the DJ for a folder; nothing when the panel was cancelled.
using FolderChooser = std::function<std::optional<QUrl>(QWidget* parent)>;
// The application-modal open panel: folders only, one at a time.
FolderChooser systemFolderChooser();

} // namespace velmor
