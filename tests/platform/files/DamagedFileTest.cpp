#include "platform/files/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor::files;

namespace {

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// The damaged file survives, byte for byte, under a new name beside it.
TEST(DamagedFile, MovesTheFileAsideWithItsContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Settings.json"_s);
    writeText(path, "{ not json");
    const QString copy = moveAsideDamaged(path, u"not JSON"_s);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(copy.startsWith(path + u".damaged-"_s)) << copy.toStdString();
    QFile moved(copy);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("{ not json"));
}

// Only the newest few copies stay, so a file that breaks at every start cannot fill the disk;
// copies made within one millisecond (many, in a quick loop) still keep the newest ones.
TEST(DamagedFile, KeepsOnlyTheNewestCopies) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cache.json"_s);
    QStringList copies;
    for (int i = 0; i < keptDamagedCopies + 20; ++i) {
        writeText(path, QByteArray::number(i));
        copies << moveAsideDamaged(path, u"test"_s);
    }
    const QStringList left = QDir(dir.path()).entryList({u"cache.json.damaged-*"_s}, QDir::Files);
    EXPECT_EQ(left.size(), keptDamagedCopies);
    for (const QString& copy : copies.sliced(copies.size() - keptDamagedCopies))
        EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
    QFile newest(copies.last());
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_EQ(newest.readAll(), QByteArray::number(keptDamagedCopies + 19));
}

// Nothing to move is not a copy.
TEST(DamagedFile, MissingFileGivesNoCopy) {
    QTemporaryDir dir;
    EXPECT_TRUE(moveAsideDamaged(dir.filePath(u"absent.json"_s), u"test"_s).isEmpty());
}
