#include "library/UserPreferences.h"

#include "library/SavedSelection.h"
#include "platform/bookmarks/FolderBookmark.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "platform/settings/UserDefaultsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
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

namespace {

const QString directoriesKey = u"music_directories"_s;
const QString bookmarksKey = u"directory_bookmarks"_s;
const QString choicesKey = u"SavedExportSelections"_s;

// A home with two music folders the DJ added (with bookmarks), two saved file choices and a
// device id, written by the program itself; and a folder a first run would adopt.
struct SettingsFile {
    QTemporaryDir home;
    QString path = home.filePath(u"config/defaults.json"_s);
    QString crates = makeFolder(u"Crates/Ålbum"_s);
    QString vinyl = makeFolder(u"Vinyl"_s);

    SettingsFile() {
        makeFolder(u"Music/Serato"_s);
        settings::UserDefaults defaults(path);
        defaults.setStringArray(directoriesKey, {});
        UserPreferences preferences(defaults, home.path());
        preferences.addDirectory(QUrl::fromLocalFile(crates));
        preferences.addDirectory(QUrl::fromLocalFile(vinyl));
        drainEvents();
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'718'000'000, QTimeZone::utc());
        defaults.setData(choicesKey,
                         encodeSavedSelections({{u"r1"_s, u"ABC123"_s, crates + u"/a.mp3"_s, at},
                                                {u"r2"_s, u"ABC123"_s, vinyl + u"/b.mp3"_s, at}}));
        defaults.setString(u"MacAppDeviceId"_s, u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_s);
    }

    QString makeFolder(const QString& relative) {
        const QString folder = home.filePath(relative);
        QDir().mkpath(folder);
        return folder;
    }
    QByteArray bytes() const { return files::readWholeFile(path).value_or(QByteArray()); }
    QStringList damagedCopies() const {
        return QDir(home.filePath(u"config"_s)).entryList({u"defaults.json.damaged-*"_s}, QDir::Files);
    }
};

// What one start of the program keeps of the file.
struct Kept {
    QStringList folders; // folder names
    int bookmarks = 0;
    int choices = 0;
    bool deviceId = false;
};

Kept start(SettingsFile& file) {
    settings::UserDefaults defaults(file.path);
    UserPreferences preferences(defaults, file.home.path());
    drainEvents(); // the loaders' saves and a first run's auto-detection
    Kept kept;
    for (const QUrl& folder : preferences.musicDirectories())
        kept.folders.append(QDir(folder.toLocalFile()).dirName());
    kept.bookmarks = static_cast<int>(preferences.bookmarks().size());
    if (const auto choices = defaults.data(choicesKey))
        kept.choices = static_cast<int>(decodeSavedSelections(*choices).selections.size());
    kept.deviceId = defaults.string(u"MacAppDeviceId"_s).has_value();
    return kept;
}

QByteArray inserted(QByteArray bytes, const QByteArray& before, const QByteArray& text) {
    return bytes.insert(bytes.indexOf(before), text);
}

} // namespace

// A damaged settings file on disk, then a start and its saves: the damaged file is moved aside
// whole, everything readable is kept and written back, and a folder list that is present but
// unreadable is never taken for a first run (no "Serato" adopted).
TEST(SettingsFileDamage, KeepsWhatReadsAndMovesTheFileAside) {
    const struct {
        const char* name;
        std::function<QByteArray(const SettingsFile&, QByteArray)> damage;
        Kept kept;
    } cases[] = {
        {"a stray character between two keys",
         [](const SettingsFile&, QByteArray b) { return inserted(b, "\"directory_bookmarks\"", "x"); },
         {{u"Ålbum"_s, u"Vinyl"_s}, 2, 2, true}},
        {"a stray character inside the folder list",
         [](const SettingsFile& f, QByteArray b) { return inserted(b, "\"" + f.vinyl.toUtf8(), "#"); },
         {{u"Ålbum"_s, u"Vinyl"_s}, 2, 2, true}},
        {"a stray character inside the bookmarks' Base64",
         [](const SettingsFile&, QByteArray b) {
             return b.insert(b.indexOf("\"data\"", b.indexOf("\"directory_bookmarks\"")) + 20, '}');
         },
         {{u"Ålbum"_s, u"Vinyl"_s}, 2, 2, true}},
        {"a number inside the folder list",
         [](const SettingsFile& f, QByteArray b) {
             return b.replace(QByteArray('"' + f.vinyl.toUtf8() + '"'), "7");
         },
         {{u"Ålbum"_s}, 2, 2, true}},
        {"a folder list of another kind",
         [](const SettingsFile&, QByteArray b) {
             const qsizetype start = b.indexOf("[", b.indexOf("\"music_directories\""));
             return b.replace(start, b.indexOf("]", start) + 1 - start, "5");
         },
         {{}, 2, 2, true}},
        {"cut off inside the folder list",
         [](const SettingsFile& f, QByteArray b) { return b.left(b.indexOf(f.vinyl.toUtf8())); },
         {{u"Ålbum"_s}, 2, 2, true}},
    };
    for (const auto& c : cases) {
        SettingsFile file;
        const QByteArray damaged = c.damage(file, file.bytes());
        ASSERT_NE(damaged, file.bytes()) << c.name;
        ASSERT_TRUE(files::writeFileAtomically(file.path, damaged));

        testing::internal::CaptureStdout();
        const Kept kept = start(file);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kept.folders, c.kept.folders) << c.name;
        EXPECT_EQ(kept.bookmarks, c.kept.bookmarks) << c.name;
        EXPECT_EQ(kept.choices, c.kept.choices) << c.name;
        EXPECT_EQ(kept.deviceId, c.kept.deviceId) << c.name;
        EXPECT_EQ(log.find("Auto-detected"), std::string::npos) << c.name;
        EXPECT_NE(log.find("⚠️ Moved aside a damaged file: " + file.path.toStdString()),
                  std::string::npos)
            << c.name;

        // The damaged file is there as it was; the file in its place reads whole and keeps
        // what was kept at the next start, without another copy.
        const QStringList copies = file.damagedCopies();
        ASSERT_EQ(copies.size(), 1) << c.name;
        EXPECT_EQ(files::readWholeFile(file.home.filePath(u"config/"_s + copies[0])), damaged) << c.name;
        EXPECT_TRUE(settings::UserDefaultsFile::decode(file.bytes()).faults.isEmpty()) << c.name;
        const Kept again = start(file);
        EXPECT_EQ(again.folders, c.kept.folders) << c.name;
        EXPECT_EQ(again.choices, c.kept.choices) << c.name;
        EXPECT_EQ(file.damagedCopies().size(), 1) << c.name;
    }
}

// A file that reads whole is never moved aside, and an empty one is a first start.
TEST(SettingsFileDamage, SoundFilesStayInPlace) {
    SettingsFile file;
    const QByteArray sound = file.bytes();
    const Kept kept = start(file);
    EXPECT_EQ(kept.folders, (QStringList{u"Ålbum"_s, u"Vinyl"_s}));
    EXPECT_TRUE(file.damagedCopies().isEmpty());
    EXPECT_EQ(settings::UserDefaultsFile::decode(sound).values,
              settings::UserDefaultsFile::decode(file.bytes()).values);

    ASSERT_TRUE(files::writeFileAtomically(file.path, QByteArray("\n")));
    EXPECT_EQ(start(file).folders, QStringList{u"Serato"_s});
    EXPECT_TRUE(file.damagedCopies().isEmpty());
}
