#include "platform/files/PanelFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmor::files {

// Returns the platform's writable music location when it names an existing folder, and the home
// folder otherwise.
QString panelStartFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

} // namespace velmor::files
