/*
 * Tests folder bookmarks and reference-counted folder access on a temporary directory. A bookmark
 * for a folder whose name has a non-ASCII letter resolves to the same path. It turns stale once
 * that folder moves away and a new one takes the path, and it fails with an error once the path is
 * gone. Garbage data and missing folders yield nothing. FolderAccess counts each successful start
 * per folder, treats a trailing slash as the same folder, and does not go below zero on extra
 * stops.
 */
#include "platform/bookmarks/FolderBookmark.h"

#include "platform/bookmarks/FolderAccess.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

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

    // Renaming away and recreating keeps the path but swaps the folder, which must mark the
    // bookmark stale.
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
    // The trailing slash names the same folder, so both starts count against one entry, giving 2.
    EXPECT_TRUE(access.start(dir.path() + u"/"_s));
    EXPECT_EQ(access.activeCount(dir.path()), 2);
    access.stop(dir.path());
    EXPECT_EQ(access.activeCount(dir.path()), 1);
    access.stop(dir.path());
    // This third stop comes after the count reached 0, and the count must stay 0.
    access.stop(dir.path());
    EXPECT_EQ(access.activeCount(dir.path()), 0);
    EXPECT_FALSE(access.start(dir.filePath(u"missing"_s)));
}
