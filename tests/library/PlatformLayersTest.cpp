/*
 * These tests exercise the platform layer: a key-value store kept in a file, an application data
 * folder found through XDG_DATA_HOME, whole and streamed atomic file writes, folder bookmarks, and
 * counted folder access. Each test works inside a QTemporaryDir, so everything it creates is
 * removed when the test ends. The store test writes with one instance and reads with a second
 * instance opened on the same path after the first goes out of scope. The folder test changes an
 * environment variable and restores it before going on.
 */
#include "platform/bookmarks/FolderAccess.h"
#include "platform/bookmarks/FolderBookmark.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// Values keep their kinds across a reload: a one-element list stays a list, bytes stay bytes.
TEST(UserDefaultsTest, KindsSurviveReload) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.json"_s);
    // The 123 ms tail checks that a reload keeps millisecond precision, not just whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    {
        settings::UserDefaults defaults(path);
        defaults.setStringArray(u"list"_s, {u"/one"_s});
        defaults.setStringArray(u"empty"_s, {});
        // The length argument is needed because the bytes start with NUL; the plain char-pointer
        // constructor would stop there and give an empty array.
        defaults.setData(u"bytes"_s, QByteArray("\x00\x01{}", 4));
        defaults.setString(u"text"_s, u"Ünïcode"_s);
        defaults.setDate(u"date"_s, when);
        defaults.setInteger(u"count"_s, 7);
    }
    settings::UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringArray(u"list"_s), QStringList{u"/one"_s});
    EXPECT_EQ(defaults.stringArray(u"empty"_s), QStringList{});
    EXPECT_EQ(defaults.data(u"bytes"_s), QByteArray("\x00\x01{}", 4));
    EXPECT_EQ(defaults.string(u"text"_s), u"Ünïcode"_s);
    EXPECT_EQ(defaults.date(u"date"_s), when);
    EXPECT_EQ(defaults.integer(u"count"_s), 7);
    // A value read as another kind is absent.
    EXPECT_FALSE(defaults.data(u"text"_s));
    EXPECT_FALSE(defaults.stringArray(u"text"_s));
    EXPECT_FALSE(defaults.string(u"missing"_s));
    defaults.remove(u"text"_s);
    // A fresh instance shows the removal reached the file, not just the in-memory copy.
    EXPECT_FALSE(settings::UserDefaults(path).contains(u"text"_s));
}

// The application folder follows XDG_DATA_HOME; atomic writes replace whole and fail cleanly.
TEST(ApplicationFolderTest, FolderAndAtomicWrites) {
    QTemporaryDir dir;
    // The saved value is put back after the check, so later tests do not see the temporary path.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString folder = files::ensureApplicationFolder(u"MatchCache"_s);
    EXPECT_EQ(folder, dir.path() + u"/Halvorn.Pelbrook.Mac/MatchCache"_s);
    EXPECT_TRUE(QDir(folder).exists());
    qputenv("XDG_DATA_HOME", saved);

    const QString target = folder + u"/a.json"_s;
    ASSERT_TRUE(files::writeFileAtomically(target, QByteArray("old")));
    // The callback writes "partial" and then reports failure, so the old contents "old" must
    // survive untouched.
    EXPECT_FALSE(files::writeFileAtomically(target, [](QIODevice& device) {
        device.write("partial");
        return false;
    }));
    EXPECT_EQ(files::readWholeFile(target), QByteArray("old"));
    // A regular file named "file" blocks the write, because "file/child.json" needs "file" to be a
    // directory.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const files::WriteResult failed =
        files::writeFileAtomically(dir.filePath(u"file/child.json"_s), QByteArray("x"));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error.isEmpty());
}

// A long write in pieces small and large lands whole with either durability, keeps the
// replaced file's permissions and leaves no temporary file behind; abandoned, it changes nothing.
TEST(ApplicationFolderTest, StreamedAtomicWrites) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"big.json"_s);
    ASSERT_TRUE(files::writeFileAtomically(target, QByteArray("old")));
    // Mode 0600 is set here so the stat below can check that the replacement keeps it.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    {
        // A 3 MiB (3 << 20 bytes) write dropped without commit must leave "old" in place.
        files::AtomicFileWriter abandoned(target);
        ASSERT_TRUE(abandoned.write(QByteArray(3 << 20, 'x')));
    }
    EXPECT_EQ(files::readWholeFile(target), QByteArray("old"));
    using Durability = files::AtomicFileWriter::Durability;
    for (const Durability durability : {Durability::onDisk, Durability::handedOver}) {
        files::AtomicFileWriter writer(target, durability);
        QByteArray expected;
        for (int i = 0; i < 40; ++i) {
            // Piece sizes grow from 1 byte when i is 0 to 39 * 37 * 1024 + 1 = 1,477,633 bytes
            // when i is 39, with letters cycling a to z.
            const QByteArray piece(i * 37 * 1024 + 1, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(writer.write(piece));
            expected += piece;
        }
        ASSERT_TRUE(writer.commit());
        // Once committed, the writer accepts no more data.
        EXPECT_FALSE(writer.write("more"));
        EXPECT_EQ(files::readWholeFile(target), expected);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // Hidden and System are listed so that a leftover dot-named temporary file would also show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{u"big.json"_s});
}

// A bookmark resolves to its folder, turns stale when another folder takes the path, fails when gone.
TEST(FolderBookmarkTest, ResolveStaleAndMissing) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Müsic"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto bookmark = bookmarks::createFolderBookmark(folder);
    ASSERT_TRUE(bookmark.data);
    auto resolved = bookmarks::resolveFolderBookmark(*bookmark.data);
    EXPECT_EQ(resolved.path, folder);
    EXPECT_FALSE(resolved.isStale);

    // The folder is moved away and a new folder is made at the same path, so the bookmark still
    // resolves there but is marked stale.
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(u"moved"_s)));
    ASSERT_TRUE(QDir().mkpath(folder));
    resolved = bookmarks::resolveFolderBookmark(*bookmark.data);
    EXPECT_EQ(resolved.path, folder);
    EXPECT_TRUE(resolved.isStale);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    resolved = bookmarks::resolveFolderBookmark(*bookmark.data);
    EXPECT_FALSE(resolved.path);
    EXPECT_FALSE(resolved.error.isEmpty());
    EXPECT_FALSE(bookmarks::resolveFolderBookmark("garbage").path);
    EXPECT_FALSE(bookmarks::createFolderBookmark(dir.filePath(u"none"_s)).data);
}

// Access is granted only to an existing folder; each start is released by one stop.
TEST(FolderAccessTest, StartAndStop) {
    QTemporaryDir dir;
    bookmarks::FolderAccess access;
    EXPECT_TRUE(access.start(dir.path()));
    // A trailing slash names the same folder, so the count reaches 2.
    EXPECT_TRUE(access.start(dir.path() + u"/"_s));
    EXPECT_EQ(access.activeCount(dir.path()), 2);
    access.stop(dir.path());
    EXPECT_EQ(access.activeCount(dir.path()), 1);
    access.stop(dir.path());
    // A stop with no start left does not take the count below zero.
    access.stop(dir.path());
    EXPECT_EQ(access.activeCount(dir.path()), 0);
    EXPECT_FALSE(access.start(dir.filePath(u"missing"_s)));
}
