#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryCacheReader.h"
#include "preferences/CompactMusicDirectoryRow.h"
#include "preferences/ElapsedTime.h"
#include "preferences/MusicLibraryPreferences.h"
#include "tests/preferences/MusicLibraryFixture.h"
#include "tests/support/FailingFolder.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ShownText.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

struct Page : MusicLibraryFixture {
    int importerOpened = 0;
    std::unique_ptr<MusicLibraryPreferences> page = std::make_unique<MusicLibraryPreferences>(
        *preferences, *scanner,
        [this](QWidget*, std::function<void(FolderImportOutcome)>, std::function<void()> closed) {
            ++importerOpened;
            closed();
        });
    Page() { page->show(); }
};

} // namespace

// "x / y (z%)": the share in whole percent, 0 before the files are counted.
TEST(MusicLibraryPage, ProgressText) {
    const struct {
        qint64 scanned, total;
        const char* text;
    } cases[] = {{0, 0, "0 / 0 (0%)"},
                 {1, 3, "1 / 3 (33%)"},
                 {2, 3, "2 / 3 (67%)"},
                 {3, 3, "3 / 3 (100%)"},
                 {12345, 100000, "12345 / 100000 (12%)"}};
    for (const auto& c : cases) {
        ScanProgress progress;
        progress.filesScanned = c.scanned;
        progress.totalFiles = c.total;
        EXPECT_EQ(MusicLibraryPreferences::progressText(progress), QString::fromUtf8(c.text));
    }
}

// No folder, no library: the empty folder state, only the status title, no scan button.
// Folders without a library: "Not Scanned" and "Scan Library"; adding starts no scan.
TEST(MusicLibraryPage, FoldersAndTheStatesBeforeAScan) {
    Page f;
    EXPECT_TRUE(f.page->emptyFolders()->isVisible());
    EXPECT_FALSE(f.page->scannedState()->isVisible());
    EXPECT_FALSE(f.page->notScannedState()->isVisible());
    EXPECT_FALSE(f.page->scanButton()->isVisible());
    f.page->addFolderButton()->click();
    EXPECT_EQ(f.importerOpened, 1);
    EXPECT_FALSE(f.page->showFilePicker());

    // A failed choice adds nothing; chosen folders go to the store in the importer's order.
    f.page->addFolders(DomainError(u"NSCocoaErrorDomain"_s, 260, u"The folder could not be opened."_s));
    EXPECT_TRUE(f.preferences->musicDirectories().isEmpty());
    const QList<QUrl> chosen{f.musicFolder(u"Zeta"_s, 0), f.musicFolder(u"Alpha"_s, 0),
                             f.musicFolder(u"Mü"_s, 0)};
    f.page->addFolders(chosen);
    f.page->addFolders(QList<QUrl>{chosen.first()});
    EXPECT_EQ(f.preferences->musicDirectories(), chosen);
    ASSERT_EQ(f.page->rows().size(), 3);
    EXPECT_EQ(f.page->rows().at(2)->url(), chosen.at(2));
    EXPECT_FALSE(f.page->emptyFolders()->isVisible());
    EXPECT_TRUE(f.page->notScannedState()->isVisible());
    EXPECT_TRUE(f.page->scanButton()->isVisible());
    EXPECT_EQ(f.page->scanButton()->text(), u"Scan Library"_s);
    EXPECT_FALSE(f.scanner->isScanning());

    // The trash button removes its folder at once.
    f.page->rows().at(1)->removeButton()->click();
    EXPECT_EQ(f.preferences->musicDirectories(), (QList<QUrl>{chosen.at(0), chosen.at(2)}));
    EXPECT_TRUE(waitUntil([&] { return f.page->rows().size() == 2; }));
}

// A rescan shows its progress in place of the button and keeps the old library's count
// until the new one is complete; removing every folder afterwards keeps the library.
TEST(MusicLibraryPage, RescanShowsProgressThenTheLibrary) {
    Page f;
    f.page->addFolders(QList<QUrl>{f.musicFolder(u"Crate"_s, 3)});
    QList<QString> progressSeen;
    bool barWhileScanning = false;
    QObject::connect(f.scanner.get(), &MusicLibraryScanner::scanProgressChanged, f.page.get(), [&] {
        if (f.scanner->isScanning()) {
            progressSeen.append(f.page->progressLabel()->text());
            barWhileScanning = f.page->progressBar()->isVisible() && !f.page->scanButton()->isVisible();
        }
    });
    f.page->scanButton()->click();
    EXPECT_TRUE(f.scanner->isScanning());
    EXPECT_TRUE(f.page->progressBar()->isVisible());
    EXPECT_FALSE(f.page->scanButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
    EXPECT_TRUE(barWhileScanning);
    EXPECT_TRUE(progressSeen.contains(u"1 / 3 (33%)"_s));
    EXPECT_TRUE(progressSeen.contains(u"2 / 3 (67%)"_s));
    EXPECT_TRUE(f.page->scannedState()->isVisible());
    EXPECT_EQ(f.page->trackCountLabel()->text(), u"3 tracks found"_s);
    EXPECT_TRUE(f.page->lastScannedLabel()->text().startsWith(u"Last scanned "_s));
    EXPECT_EQ(f.page->scanButton()->text(), u"Re-scan Library"_s);
    EXPECT_FALSE(f.page->progressBar()->isVisible());

    f.preferences->removeDirectory(f.preferences->musicDirectories().first());
    EXPECT_TRUE(f.page->scannedState()->isVisible());
    EXPECT_EQ(f.page->trackCountLabel()->text(), u"3 tracks found"_s);
    EXPECT_FALSE(f.page->scanButton()->isVisible());
}

// The library's age in words, its two largest units.
TEST(MusicLibraryPage, LibraryAgeInWords) {
    const QDateTime start = QDateTime::fromString(u"2025-01-01T10:00:00Z"_s, Qt::ISODate);
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "0 seconds"},  {1, "1 second"},  {59, "59 seconds"},           {65, "1 minute, 5 seconds"},
        {3600, "1 hour"},  {3605, "1 hour"}, {7500, "2 hours, 5 minutes"}, {90000, "1 day, 1 hour"},
        {-30, "0 seconds"}};
    for (const auto& c : cases)
        EXPECT_EQ(elapsedTimeText(start, start.addSecs(c.seconds)), QString::fromUtf8(c.text)) << c.seconds;
}

// A rescan of several folders builds one library of them all, in the list's order, each
// file once; the cache file keeps its form and names the first folder scanned. A folder
// that is gone is left out; with none left the library stays as it was.
TEST(MusicLibraryPage, RescanOfSeveralFoldersBuildsOneLibrary) {
    Page f;
    const QUrl crates = f.musicFolder(u"Crätes"_s, 2, u"Outer"_s);
    const QUrl inner = f.musicFolder(u"Crätes/Inner"_s, 1, u"Inner"_s);
    const QUrl second = f.musicFolder(u"Second"_s, 3, u"Second"_s);
    f.page->addFolders(QList<QUrl>{second, crates, inner});
    f.page->scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
    ASSERT_TRUE(f.scanner->cache());
    QStringList titles;
    for (const MusicLibraryFile& file : f.scanner->cache()->files)
        titles.append(file.title);
    ASSERT_EQ(titles.size(), 6) << titles.join(u", "_s).toStdString();
    EXPECT_TRUE(titles.at(0).startsWith(u"Second"_s) && titles.at(2).startsWith(u"Second"_s));
    EXPECT_EQ(titles.count(u"Inner 1"_s), 1);
    EXPECT_EQ(f.scanner->cache()->totalFiles, 6);
    EXPECT_EQ(f.scanner->scanProgress().totalFiles, 6);
    EXPECT_EQ(f.scanner->cache()->libraryPath, UserPreferences::folderPath(second));
    EXPECT_EQ(f.page->trackCountLabel()->text(), u"6 tracks found"_s);
    const auto stored = readMusicLibraryCacheFile(f.scanner->cacheFileURL().toLocalFile()).cache;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->libraryPath, UserPreferences::folderPath(second));
    EXPECT_EQ(stored->files.size(), 6);

    // The first folder is gone: the others make the library, named after the first of them.
    ASSERT_TRUE(QDir(UserPreferences::folderPath(second)).removeRecursively());
    run(f.scanner->scanLibraries({UserPreferences::folderPath(second), UserPreferences::folderPath(crates)}));
    EXPECT_EQ(f.scanner->cache()->totalFiles, 3);
    EXPECT_EQ(f.scanner->cache()->libraryPath, UserPreferences::folderPath(crates));

    // Nothing can be opened: the library stays.
    const QDateTime before = f.scanner->cache()->lastScanned;
    run(f.scanner->scanLibraries({UserPreferences::folderPath(second)}));
    EXPECT_FALSE(f.scanner->isScanning());
    EXPECT_EQ(f.scanner->cache()->totalFiles, 3);
    EXPECT_EQ(f.scanner->cache()->lastScanned, before);
}

// A rescan that keeps the library as it was says why under the library's state, which keeps the
// old count: a share that stops answering, a drive not connected (its folder found empty); so
// does one whose library could not be saved (a full disk). The next scan that goes through
// takes the line away.
TEST(MusicLibraryPage, ScanThatKeptOrCouldNotSaveTheLibrarySaysWhy) {
    enum class Fault { shareFails, folderEmpty, diskFull };
    const struct {
        const char* what;
        Fault fault;
        const char* count; // after the scan
        QString starts;    // the line's start
        QString contains;
    } cases[] = {
        {"a share that stops answering", Fault::shareFails, "4 tracks found", u"\u201C"_s,
         u"\u201D stopped responding during the scan (Input/output error). Your previous library is kept. "
         u"Check the drive or share, then scan again."_s},
        {"a drive not connected", Fault::folderEmpty, "4 tracks found",
         u"No music files were found in \u201C"_s,
         u"\u201D; is its drive or share connected? Your previous library is kept. If you emptied this "
         u"folder, "
         u"remove it from your folders in Settings."_s},
        {"a full disk", Fault::diskFull, "3 tracks found",
         u"Your library couldn\u2019t be saved (Cannot write: File too large)."_s,
         u" It stays in use until you quit; free up disk space, then scan again to keep it."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Page f;
        const QString source = f.musicFolder(u"Crate"_s, 4).toLocalFile();
        std::unique_ptr<FailingFolder> share;
        QString folder = source;
        if (c.fault == Fault::shareFails) {
            share = std::make_unique<FailingFolder>(source, f.home.filePath(u"mnt"_s));
            if (!share->isMounted()) {
                std::cout << "no FUSE here: " << c.what << " left out\n";
                continue;
            }
            folder = share->path();
        }
        f.page->addFolders(QList<QUrl>{QUrl::fromLocalFile(folder)});
        f.page->scanButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
        ASSERT_EQ(f.page->trackCountLabel()->text(), u"4 tracks found"_s);
        EXPECT_TRUE(f.page->problemLabel()->isHidden());

        test::FullDisk full;
        switch (c.fault) {
        case Fault::shareFails:
            // New files to read: the share fails in the middle of their reading.
            f.musicFolder(u"Crate"_s, 4, u"Tune"_s);
            share->failAfter(FailingFolder::Operation::reading, 4, EIO);
            break;
        case Fault::folderEmpty:
            ASSERT_TRUE(QDir().rename(source, f.home.filePath(u"away"_s)));
            QDir().mkpath(source);
            break;
        case Fault::diskFull:
            ASSERT_TRUE(QFile::remove(source + u"/Song 4.mp3"_s));
            ASSERT_TRUE(full.refuse());
            break;
        }
        f.page->scanButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
        full.accept();
        EXPECT_TRUE(f.page->scannedState()->isVisible());
        EXPECT_EQ(f.page->trackCountLabel()->text(), QString::fromUtf8(c.count));
        EXPECT_TRUE(f.page->scanButton()->isVisible());
        ASSERT_TRUE(f.page->problemLabel()->isVisible());
        const QString line = withoutIsolates(f.page->problemLabel()->text());
        EXPECT_TRUE(line.startsWith(c.starts)) << line.toStdString();
        EXPECT_TRUE(line.contains(c.contains)) << line.toStdString();
        if (c.fault != Fault::diskFull) {
            EXPECT_TRUE(line.contains(folder)) << line.toStdString();
        }

        if (share)
            share->answer();
        if (c.fault == Fault::folderEmpty) {
            ASSERT_TRUE(QDir(source).removeRecursively());
            ASSERT_TRUE(QDir().rename(f.home.filePath(u"away"_s), source));
        }
        f.page->scanButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
        EXPECT_TRUE(f.page->problemLabel()->isHidden());
    }
}

// While a scan walks a slow share, before the files are counted, the page shows the files
// found so far over a busy bar, not "0 / 0 (0%)".
TEST(MusicLibraryPage, WalkShowsTheFilesFoundSoFar) {
    Page f;
    const QString source = f.musicFolder(u"Share/A"_s, 3).toLocalFile();
    f.musicFolder(u"Share/B"_s, 2, u"Tune"_s);
    FailingFolder share(f.home.filePath(u"Share"_s), f.home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    f.page->addFolders(QList<QUrl>{QUrl::fromLocalFile(share.path())});
    // The walk waits at the second folder, having found the first one's files.
    share.holdAt(u"B"_s);
    f.page->scanButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        return f.page->progressLabel()->text() == u"Finding music files\u2026 3 found"_s;
    })) << f.page->progressLabel()->text().toStdString();
    EXPECT_TRUE(share.waitUntilHeld(std::chrono::milliseconds(0)));
    EXPECT_TRUE(f.page->progressBar()->isVisible());
    EXPECT_EQ(f.page->progressBar()->maximum(), 0) << "a busy bar";
    share.resume();
    ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }));
    EXPECT_EQ(f.page->trackCountLabel()->text(), u"5 tracks found"_s);
}
