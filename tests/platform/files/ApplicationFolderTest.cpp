/*
 * Tests the application data folder and atomic file writing. ensureApplicationFolder builds a
 * named subfolder under XDG_DATA_HOME and creates it. writeFileAtomically takes bytes or a writer
 * callback. It leaves the target untouched when the callback returns false and reports failure
 * with error text when the parent cannot be a folder. AtomicFileWriter takes many writes and
 * changes nothing if destroyed without commit. After commit it refuses writes, and with both
 * durability modes it keeps the target's permission bits and leaves only the target in the folder.
 */
#include "platform/files/ApplicationFolder.h"

#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// The application folder follows XDG_DATA_HOME; atomic writes replace whole and fail cleanly.
TEST(ApplicationFolderTest, FolderAndAtomicWrites) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString folder = files::ensureApplicationFolder(u"MatchCache"_s);
    EXPECT_EQ(folder, dir.path() + u"/Halvorn.Pelbrook.Mac/MatchCache"_s);
    EXPECT_TRUE(QDir(folder).exists());
    // The old value is restored right after the folder is built; the folder stays inside the
    // temporary directory for the writes below.
    qputenv("XDG_DATA_HOME", saved);

    const QString target = folder + u"/a.json"_s;
    ASSERT_TRUE(files::writeFileAtomically(target, QByteArray("old")));
    EXPECT_FALSE(files::writeFileAtomically(target, [](QIODevice& device) {
        device.write("partial");
        return false;
    }));
    EXPECT_EQ(files::readWholeFile(target), QByteArray("old"));
    // A plain file named "file" means "file/child.json" has no folder to live in, so that write
    // must fail.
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
    // Mode 0600 is set so the later check can tell whether commit kept it.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    {
        files::AtomicFileWriter abandoned(target);
        // 3 << 20 is 3 MiB, written but never committed, so destroying the writer must leave "old"
        // in place.
        ASSERT_TRUE(abandoned.write(QByteArray(3 << 20, 'x')));
    }
    EXPECT_EQ(files::readWholeFile(target), QByteArray("old"));
    using Durability = files::AtomicFileWriter::Durability;
    for (const Durability durability : {Durability::onDisk, Durability::handedOver}) {
        files::AtomicFileWriter writer(target, durability);
        QByteArray expected;
        for (int i = 0; i < 40; ++i) {
            // Piece i is i*37*1024+1 bytes, from 1 byte up to 1,477,633 bytes at i = 39, which
            // gives 29,552,680 bytes in all and mixes small and large writes.
            const QByteArray piece(i * 37 * 1024 + 1, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(writer.write(piece));
            expected += piece;
        }
        ASSERT_TRUE(writer.commit());
        // A committed writer must refuse further writes.
        EXPECT_FALSE(writer.write("more"));
        EXPECT_EQ(files::readWholeFile(target), expected);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // Only the target remains, so neither the commits nor the abandoned writer left a temporary
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{u"big.json"_s});
}
