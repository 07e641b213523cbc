#include "library/MusicLibraryScanner.h"
#include "preferences/CompactMusicDirectoryRow.h"
#include "preferences/MusicLibraryPreferences.h"
#include "tests/preferences/MusicLibraryFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// "Add Folder" opens the real panel in the music folder; two folders chosen there at once
// join the list in the panel's order, a row's trash button removes one, and a rescan runs
// with its progress into one library of the folders listed.
TEST(FolderPanel, AddTwoFoldersRemoveOneAndRescan) {
    ASSERT_EQ(QApplication::platformName(), u"xcb"_s) << "needs a display (run-under-xvfb.sh)";
    MusicLibraryFixture f;
    const QString music = QDir::homePath() + u"/Music"_s;
    QDir().mkpath(music);
    // Typed by xdotool, which types only what the virtual keyboard has: plain letters.
    f.musicFolder(music + u"/Crate A"_s, 2, u"Alpha"_s);
    f.musicFolder(music + u"/Crate B"_s, 3, u"Beta"_s);

    MusicLibraryPreferences page(*f.preferences, *f.scanner, systemFolderImporter());
    page.resize(750, 600);
    page.show();
    QString startFolder;
    whenFileDialogOpens([&](QFileDialog& panel) {
        startFolder = panel.directory().absolutePath();
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, u"\"Crate A\" \"Crate B\""_s});
        xdotool({u"key"_s, u"Return"_s});
    });
    page.addFolderButton()->click();
    EXPECT_TRUE(page.showFilePicker());
    ASSERT_TRUE(
        waitUntil([&] { return f.preferences->musicDirectories().size() == 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return !page.showFilePicker(); }));
    EXPECT_EQ(startFolder, QDir(music).canonicalPath());
    const QList<QUrl> added = f.preferences->musicDirectories();
    EXPECT_EQ(UserPreferences::folderPath(added.at(0)), QDir(music).canonicalPath() + u"/Crate A"_s);
    EXPECT_EQ(UserPreferences::folderPath(added.at(1)), QDir(music).canonicalPath() + u"/Crate B"_s);
    ASSERT_TRUE(waitUntil([&] { return page.rows().size() == 2; }));

    // A second panel, cancelled, adds nothing.
    whenFileDialogOpens([](QFileDialog&) { xdotool({u"key"_s, u"Escape"_s}); });
    page.addFolderButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !page.showFilePicker(); }, std::chrono::seconds(20)));
    EXPECT_EQ(f.preferences->musicDirectories().size(), 2);

    QTest::mouseClick(page.rows().at(0)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(f.preferences->musicDirectories(), QList<QUrl>{added.at(1)});
    ASSERT_TRUE(waitUntil([&] { return page.rows().size() == 1; }));

    f.preferences->addDirectory(added.at(0));
    QStringList progress;
    QObject::connect(f.scanner.get(), &MusicLibraryScanner::scanProgressChanged, &page, [&] {
        if (page.progressBar()->isVisible())
            progress.append(page.progressLabel()->text());
    });
    QTest::mouseClick(page.scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f.scanner->isScanning(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.contains(u"5 / 5 (100%)"_s)) << progress.join(u" | "_s).toStdString();
    // Both folders, in the list's order: the later-added first folder comes second.
    ASSERT_TRUE(f.scanner->cache());
    EXPECT_EQ(f.scanner->cache()->totalFiles, 5);
    EXPECT_EQ(page.trackCountLabel()->text(), u"5 tracks found"_s);
    EXPECT_EQ(f.scanner->cache()->libraryPath, UserPreferences::folderPath(added.at(1)));
    EXPECT_TRUE(f.scanner->cache()->files.first().title.startsWith(u"Beta"_s));
    EXPECT_TRUE(f.scanner->cache()->files.last().title.startsWith(u"Alpha"_s));
}
