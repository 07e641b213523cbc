/*
 * Keeps the music folder list and the per-folder bookmarks in the user defaults and hands out
 * folder access for scans. The constructor loads both from the defaults and, on a first run,
 * queues auto-detection. Every change goes through setMusicDirectories or setBookmarks, which
 * store the value in memory and queue a save. Bookmarks are keyed by folderPath, so every lookup,
 * insert and removal turns the folder URL into that path first. startAccessingDirectory and
 * stopAccessingDirectory work on the same folderPath key, and FolderAccess holds what is open
 * between the two calls.
 */
#include "library/UserPreferences.h"

#include "platform/bookmarks/FolderBookmark.h"
#include "platform/instance/SharedInstance.h"
#include "platform/json/JsonSalvage.h"
#include "platform/json/StrictJson.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Stored forms: the folder list as a string array of local paths, and the bookmarks as compact
// JSON that maps each path to base64 text.
const QString directoriesKey = u"music_directories"_s;
const QString bookmarksKey = u"directory_bookmarks"_s;

} // namespace

UserPreferences::UserPreferences(settings::UserDefaults& defaults, QString homeFolder, QObject* parent)
    : QObject(parent), defaults_(defaults), homeFolder_(std::move(homeFolder)) {
    // Folders are adopted only when no list was ever stored, so folders the DJ removed do
    // not come back at the next start.
    const bool firstRun = !defaults_.contains(directoriesKey);
    // Loading goes through the setters, so it queues a save that writes back the same list. The
    // queued auto-detection runs only after the constructor returns, and by then the loaded list
    // is in place.
    loadDirectories();
    loadBookmarks();
    if (firstRun)
        QMetaObject::invokeMethod(this, &UserPreferences::autoDetectDirectories, Qt::QueuedConnection);
}

UserPreferences& UserPreferences::shared() {
    return SharedInstance<UserPreferences>::get(u"UserPreferences");
}

QString UserPreferences::folderPath(const QUrl& folder) {
    QString path = folder.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

void UserPreferences::setMusicDirectories(QList<QUrl> directories) {
    musicDirectories_ = std::move(directories);
    // The save runs later from the event loop and writes whatever the list is at that moment. So
    // several changes in one pass each queue a save, and every one of them writes the latest list.
    QMetaObject::invokeMethod(this, &UserPreferences::saveDirectories, Qt::QueuedConnection);
    Q_EMIT musicDirectoriesChanged();
}

void UserPreferences::setBookmarks(QMap<QString, QByteArray> bookmarks) {
    bookmarks_ = std::move(bookmarks);
    QMetaObject::invokeMethod(this, &UserPreferences::saveBookmarks, Qt::QueuedConnection);
}

void UserPreferences::loadDirectories() {
    // When stringArray gives nothing, the list stays empty and no save is queued.
    const std::optional<QStringList> paths = defaults_.stringArray(directoriesKey);
    if (!paths)
        return;
    QList<QUrl> directories;
    for (const QString& path : *paths)
        directories.append(QUrl::fromLocalFile(path));
    setMusicDirectories(std::move(directories));
}

void UserPreferences::loadBookmarks() {
    const std::optional<QByteArray> bytes = defaults_.data(bookmarksKey);
    if (!bytes) {
        // Present but not bytes: kept aside before a later save of the map replaces it.
        if (defaults_.contains(bookmarksKey))
            defaults_.keepDamagedCopy(u"the folder bookmarks are not bytes"_s);
        return;
    }
    // A document that reads only in part still gives its salvaged members, and the non-empty fault
    // marks the whole load as damaged.
    const strictjson::SalvagedJson document = strictjson::readDocument(*bytes, QJsonValue::Object);
    bool damaged = !document.fault.isEmpty();
    const QJsonObject object = document.value.toObject();
    // Each bookmark that reads is kept; a damaged one costs only its own folder's bookmark.
    QMap<QString, QByteArray> bookmarks;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<QByteArray> data;
        // A bookmark counts only when it is a string whose Latin-1 bytes pass strictBase64.
        // Example: three entries with one of them a number gives two bookmarks and damaged set to
        // true.
        if (it.value().isString())
            data = strictjson::strictBase64(it.value().toString().toLatin1());
        if (data)
            bookmarks.insert(it.key(), *data);
        else
            damaged = true;
    }
    // Returning here skips setBookmarks, so no save is queued and the stored bytes stay as they
    // were.
    if (damaged && !defaults_.keepDamagedCopy(u"the folder bookmarks did not read whole"_s))
        return; // the loaded map is never saved over the damaged one
    // Nothing could be salvaged, so the damaged value is left in place rather than replaced by an
    // empty map.
    if (bookmarks.isEmpty() && damaged)
        return;
    setBookmarks(std::move(bookmarks));
}

void UserPreferences::autoDetectDirectories() {
    // This runs from the queued call, so folders loaded or added before then stop the detection.
    if (!musicDirectories_.isEmpty())
        return;
    static const char16_t* const candidates[] = {u"Music/iTunes/iTunes Media/Music",
                                                 u"Music/Music/Media.localized/Music",
                                                 u"Music/DJ Music",
                                                 u"Documents/DJ Music",
                                                 u"Music/Serato",
                                                 u"Music/rekordbox"};
    QList<QUrl> found;
    for (const char16_t* relative : candidates) {
        // Each candidate is tried below homeFolder_, and only existing folders are kept, in the
        // order listed.
        const QString path = QDir::cleanPath(homeFolder_ + u'/' + QString::fromUtf16(relative));
        if (QFileInfo(path).isDir())
            found.append(QUrl::fromLocalFile(path));
    }
    if (found.isEmpty())
        return;
    // The count is taken before found is moved away.
    const auto count = found.size();
    setMusicDirectories(std::move(found));
    logLine(u"✅ Auto-detected "_s + QString::number(count) + u" music directories"_s);
}

void UserPreferences::addDirectory(const QUrl& folder) {
    const QString path = folderPath(folder);
    logLine(u"🔄 addDirectory called for: "_s + path);
    // The check compares whole URLs as given.
    if (musicDirectories_.contains(folder)) {
        logLine(u"⚠️ Directory already in list: "_s + path);
        return;
    }
    // Access is taken before the bookmark is created and given back at the end whether or not that
    // worked. When the bookmark fails, neither list changes.
    if (!access_.start(path)) {
        logLine(u"⚠️ startAccessingSecurityScopedResource returned false for: "_s + path);
        logLine(u"❌ Failed to access security-scoped resource: "_s + path);
        return;
    }
    logLine(u"✅ Security-scoped access granted for: "_s + path);
    const bookmarks::BookmarkCreation bookmark = bookmarks::createFolderBookmark(path);
    if (!bookmark.data) {
        logLine(u"❌ Failed to create bookmark for "_s + path + u": "_s + bookmark.error);
    } else {
        // The bookmark is stored before the folder is added, so it is already there when
        // musicDirectoriesChanged goes out.
        auto bookmarks = bookmarks_;
        bookmarks.insert(path, *bookmark.data);
        setBookmarks(std::move(bookmarks));
        auto directories = musicDirectories_;
        directories.append(folder);
        setMusicDirectories(std::move(directories));
        logLine(u"✅ Added music directory: "_s + path);
        logLine(u"📊 Total directories: "_s + QString::number(musicDirectories_.size()));
    }
    access_.stop(path);
}

void UserPreferences::removeDirectory(const QUrl& folder) {
    const QString path = folderPath(folder);
    // Every equal URL is removed, and the bookmark under its path goes with it. Both saves are
    // queued even when nothing matched, and any access still held is not stopped here.
    auto directories = musicDirectories_;
    directories.removeAll(folder);
    setMusicDirectories(std::move(directories));
    auto bookmarks = bookmarks_;
    bookmarks.remove(path);
    setBookmarks(std::move(bookmarks));
    logLine(u"🗑️ Removed music directory: "_s + path);
}

bool UserPreferences::startAccessingDirectory(const QUrl& folder) {
    const QString path = folderPath(folder);
    // The order of attempts: a fresh bookmark starts its resolved path. A stale one is started,
    // renewed and stored. A failed renewal or resolution falls back to the plain path, and so does
    // a folder with no bookmark at all.
    auto entry = bookmarks_.constFind(path);
    if (entry != bookmarks_.constEnd()) {
        const bookmarks::BookmarkResolution resolved = bookmarks::resolveFolderBookmark(*entry);
        QString error = resolved.error;
        if (resolved.path) {
            if (!resolved.isStale)
                return access_.start(*resolved.path);
            logLine(u"⚠️ Bookmark stale for "_s + path + u", recreating..."_s);
            // When even the stale path cannot be started, the plain path is tried without a log
            // line.
            if (access_.start(*resolved.path)) {
                const bookmarks::BookmarkCreation renewed = bookmarks::createFolderBookmark(*resolved.path);
                if (renewed.data) {
                    auto bookmarks = bookmarks_;
                    bookmarks.insert(path, *renewed.data);
                    setBookmarks(std::move(bookmarks));
                    return true;
                }
                error = renewed.error;
                // The bookmark's path is the folder's own path here, so the access just
                // taken is the one the plain-path attempt below would take: give it back
                // so a single stop releases everything.
                access_.stop(*resolved.path);
                logLine(u"❌ Failed to resolve bookmark for "_s + path + u": "_s + error);
            }
            return access_.start(path);
        }
        logLine(u"❌ Failed to resolve bookmark for "_s + path + u": "_s + error);
    }
    return access_.start(path);
}

void UserPreferences::stopAccessingDirectory(const QUrl& folder) {
    access_.stop(folderPath(folder));
}

void UserPreferences::saveDirectories() {
    QStringList paths;
    // Local paths without a trailing slash, in list order; loadDirectories turns them back into
    // URLs with fromLocalFile.
    for (const QUrl& folder : std::as_const(musicDirectories_))
        paths.append(folderPath(folder));
    defaults_.setStringArray(directoriesKey, paths);
}

void UserPreferences::saveBookmarks() {
    QJsonObject object;
    for (auto it = bookmarks_.constBegin(); it != bookmarks_.constEnd(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    defaults_.setData(bookmarksKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace velmor
