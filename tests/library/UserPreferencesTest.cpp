#include "library/UserPreferences.h"

#include "platform/bookmarks/FolderBookmark.h"
#include "platform/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct PreferencesFixture : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<settings::UserDefaults> defaults =
        std::make_unique<settings::UserDefaults>(home.filePath(u"defaults.json"_s));

    QString makeFolder(const QString& relative) {
        const QString path = home.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    std::unique_ptr<UserPreferences> create() {
        auto preferences = std::make_unique<UserPreferences>(*defaults, home.path());
        drainEvents();
        return preferences;
    }
};

} // namespace

// A first run adopts the existing candidate folders in the fixed order, without bookmarks.
TEST_F(PreferencesFixture, AutoDetectsCandidatesInOrder) {
    const QString serato = makeFolder(u"Music/Serato"_s);
    const QString djMusic = makeFolder(u"Documents/DJ Music"_s);
    testing::internal::CaptureStdout();
    auto preferences = create();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(preferences->musicDirectories(),
              (QList<QUrl>{QUrl::fromLocalFile(djMusic), QUrl::fromLocalFile(serato)}));
    EXPECT_TRUE(preferences->bookmarks().isEmpty());
    EXPECT_NE(log.find("✅ Auto-detected 2 music directories"), std::string::npos);
    EXPECT_EQ(defaults->stringArray(u"music_directories"_s), (QStringList{djMusic, serato}));
}

// Without candidates nothing is adopted or logged; a stored (even empty) list is never auto-filled.
TEST_F(PreferencesFixture, AutoDetectOnlyOnFirstRun) {
    testing::internal::CaptureStdout();
    auto preferences = create();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(preferences->musicDirectories().isEmpty());

    makeFolder(u"Music/rekordbox"_s);
    defaults->setStringArray(u"music_directories"_s, {});
    EXPECT_TRUE(create()->musicDirectories().isEmpty());
}

// Adding stores a bookmark and the folder; a second add warns; an unreadable folder logs two lines.
TEST_F(PreferencesFixture, AddDirectory) {
    defaults->setStringArray(u"music_directories"_s, {});
    auto preferences = create();
    const QString folder = makeFolder(u"Crates/Ålbum"_s);
    const QUrl url = QUrl::fromLocalFile(folder);
    testing::internal::CaptureStdout();
    preferences->addDirectory(url);
    preferences->addDirectory(url);
    preferences->addDirectory(QUrl::fromLocalFile(home.filePath(u"missing"_s)));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("✅ Added music directory: " + folder.toStdString()), std::string::npos);
    EXPECT_NE(log.find("📊 Total directories: 1"), std::string::npos);
    EXPECT_NE(log.find("⚠️ Directory already in list: " + folder.toStdString()), std::string::npos);
    EXPECT_NE(log.find("❌ Failed to access security-scoped resource: "), std::string::npos);
    EXPECT_EQ(preferences->musicDirectories(), QList<QUrl>{url});
    EXPECT_EQ(preferences->folderAccess().activeCount(folder), 0);
    drainEvents();

    // Persisted: the path list and a JSON object of Base64 bookmarks, read back by a new store.
    const QJsonObject stored = QJsonDocument::fromJson(*defaults->data(u"directory_bookmarks"_s)).object();
    EXPECT_EQ(stored.keys(), QStringList{folder});
    auto reloaded = create();
    EXPECT_EQ(reloaded->musicDirectories(), QList<QUrl>{url});
    EXPECT_EQ(reloaded->bookmarks(), preferences->bookmarks());
}

// Removing drops every equal entry and the bookmark; an unknown folder still logs and saves.
TEST_F(PreferencesFixture, RemoveDirectory) {
    const QString a = makeFolder(u"a"_s);
    const QString b = makeFolder(u"b"_s);
    defaults->setStringArray(u"music_directories"_s, {a, b, a});
    auto preferences = create();
    testing::internal::CaptureStdout();
    preferences->removeDirectory(QUrl::fromLocalFile(a));
    preferences->removeDirectory(QUrl::fromLocalFile(home.filePath(u"unknown"_s)));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(preferences->musicDirectories(), QList<QUrl>{QUrl::fromLocalFile(b)});
    EXPECT_NE(log.find("🗑️ Removed music directory: " + home.filePath(u"unknown"_s).toStdString()),
              std::string::npos);
    drainEvents();
    EXPECT_EQ(defaults->stringArray(u"music_directories"_s), QStringList{b});
    EXPECT_TRUE(defaults->data(u"directory_bookmarks"_s).has_value());
}

// A stale bookmark is renewed under the same key and access is granted; no bookmark uses the plain path.
TEST_F(PreferencesFixture, StartAccessRenewsStaleBookmark) {
    defaults->setStringArray(u"music_directories"_s, {});
    auto preferences = create();
    const QString folder = makeFolder(u"Stale"_s);
    const QUrl url = QUrl::fromLocalFile(folder);
    preferences->addDirectory(url);
    const QByteArray original = preferences->bookmarks().value(folder);
    ASSERT_TRUE(QDir().rename(folder, home.filePath(u"old"_s)));
    makeFolder(u"Stale"_s);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(preferences->startAccessingDirectory(url));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("⚠️ Bookmark stale for " +
                                                          folder.toStdString() + ", recreating..."),
              std::string::npos);
    EXPECT_NE(preferences->bookmarks().value(folder), original);
    EXPECT_FALSE(bookmarks::resolveFolderBookmark(preferences->bookmarks().value(folder)).isStale);
    preferences->stopAccessingDirectory(url);
    EXPECT_EQ(preferences->folderAccess().activeCount(folder), 0);

    // A folder without a bookmark: access only when the plain folder opens.
    const QString plain = makeFolder(u"Plain"_s);
    EXPECT_TRUE(preferences->startAccessingDirectory(QUrl::fromLocalFile(plain)));
    EXPECT_FALSE(preferences->startAccessingDirectory(QUrl::fromLocalFile(home.filePath(u"nope"_s))));
}

// Bookmark bytes that are not a JSON object of Base64 texts leave the map empty; the list still loads.
TEST_F(PreferencesFixture, UndecodableBookmarksIgnored) {
    const QString a = makeFolder(u"a"_s);
    defaults->setStringArray(u"music_directories"_s, {a});
    for (const QByteArray& bytes : {QByteArray("[1,2]"), QByteArray(R"({"/a":"***"})"), QByteArray("{")}) {
        defaults->setData(u"directory_bookmarks"_s, bytes);
        auto preferences = create();
        EXPECT_TRUE(preferences->bookmarks().isEmpty());
        EXPECT_EQ(preferences->musicDirectories().size(), 1);
    }
}
