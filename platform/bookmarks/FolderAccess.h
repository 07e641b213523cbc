#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace velmor::bookmarks {

// Access to folders in place of security-scoped access. Starting access checks that the
// folder exists and can be read, and holds it open (so it stays reachable while a scan
// walks it); stopping releases one access that start took for that path. Accesses nest:
// each successful start needs its own stop. Whatever is still held is released when the
// object is destroyed. Main-thread use.
class FolderAccess {
public:
    FolderAccess() = default;
    ~FolderAccess();
    FolderAccess(const FolderAccess&) = delete;
    FolderAccess& operator=(const FolderAccess&) = delete;

    bool start(const QString& folderPath);
    void stop(const QString& folderPath);

    // How many accesses are held for the path.
    int activeCount(const QString& folderPath) const;

private:
    QHash<QString, QList<int>> held_; // path -> open folder descriptors
};

} // namespace velmor::bookmarks
