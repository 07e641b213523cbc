#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Folder bookmarks in place of security-scoped bookmarks. A bookmark's bytes identify one
// folder: its path plus the device and inode it had when bookmarked. Resolving gives the
// path back and reports "stale" when the folder now at that path is another one (replaced
// or recreated); a path that no longer leads to a folder does not resolve.
namespace velmor::bookmarks {

struct BookmarkCreation {
    std::optional<QByteArray> data; // the bookmark, or nothing on failure
    QString error;                  // the failure's description
};

struct BookmarkResolution {
    std::optional<QString> path; // the folder's path, or nothing on failure
    bool isStale = false;
    QString error;
};

BookmarkCreation createFolderBookmark(const QString& folderPath);
BookmarkResolution resolveFolderBookmark(const QByteArray& data);

} // namespace velmor::bookmarks
