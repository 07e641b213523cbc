#pragma once

#include "platform/bookmarks/FolderAccess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

namespace velmor {

namespace settings {
class UserDefaults;
}

// The DJ's music folders in the order they were added, and a bookmark for each folder
// chosen in an open panel, kept in the user defaults ("music_directories",
// "directory_bookmarks"). On a first run (no folder list ever stored) it adopts the
// well-known music folders found in the home folder. Opens and closes folder access for
// the library scan. Main thread only.
class UserPreferences : public QObject {
    Q_OBJECT
public:
    // A store on the given defaults, auto-detecting below the given home folder.
    UserPreferences(settings::UserDefaults& defaults, QString homeFolder, QObject* parent = nullptr);

    // The process-wide instance (on the standard defaults and the user's home folder): the
    // one the application's composition root built.
    static UserPreferences& shared();

    const QList<QUrl>& musicDirectories() const { return musicDirectories_; }
    // Folder path (no trailing slash) -> bookmark bytes.
    const QMap<QString, QByteArray>& bookmarks() const { return bookmarks_; }

    void addDirectory(const QUrl& folder);
    void removeDirectory(const QUrl& folder);
    bool startAccessingDirectory(const QUrl& folder);
    void stopAccessingDirectory(const QUrl& folder);

    // The folder accesses currently held (for the preferences page and tests).
    const bookmarks::FolderAccess& folderAccess() const { return access_; }

    // The path a folder URL is keyed by: its local path without a trailing slash.
    static QString folderPath(const QUrl& folder);

Q_SIGNALS:
    void musicDirectoriesChanged();

private:
    void loadDirectories();
    void loadBookmarks();
    void autoDetectDirectories();
    void saveDirectories();
    void saveBookmarks();

    // Every assignment schedules the matching save as a later job of the main thread.
    void setMusicDirectories(QList<QUrl> directories);
    void setBookmarks(QMap<QString, QByteArray> bookmarks);

    settings::UserDefaults& defaults_;
    QString homeFolder_;
    QList<QUrl> musicDirectories_;
    QMap<QString, QByteArray> bookmarks_;
    bookmarks::FolderAccess access_;
};

} // namespace velmor
