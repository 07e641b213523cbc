#include "AudioFixtures.h"
#include "library/MusicLibraryScanner.h"
#include "library/ScanProgress.h"
#include "library/UserPreferences.h"
#include "library/setup/FolderChooser.h"
#include "library/setup/ScanningView.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupCompleteView.h"
#include "library/setup/SetupView.h"
#include "platform/files/PanelFolder.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/DrawnText.h"
#include "tests/support/FailingFolder.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ShownText.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Music folders and a scanner in a temporary home, with no library yet.
struct LibraryFixture {
    LibraryFixture() {
        QDir(home.path()).mkpath(u"home"_s);
        defaults = std::make_unique<settings::UserDefaults>(home.filePath(u"library-defaults.json"_s));
        preferences = std::make_unique<UserPreferences>(*defaults, home.filePath(u"home"_s));
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, home.filePath(u"app"_s));
    }
    QTemporaryDir home;
    std::unique_ptr<settings::UserDefaults> defaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;

    // The sheet on screen, the folder chosen in its panel.
    std::unique_ptr<SetupView> setupChoosing(const QUrl& folder) {
        auto setup = std::make_unique<SetupView>(*scanner, *preferences, nullptr,
                                                 [folder](QWidget*) { return std::optional<QUrl>(folder); });
        setup->show();
        setup->selectDirectoryView()->chooseFolder();
        return setup;
    }
};

} // namespace

// The count and the percentage of the scan step, 0 of 0 files being 0%.
TEST(FirstRunSetup, CountAndPercentTexts) {
    struct Case {
        qint64 scanned, total;
        QString count, percent;
    };
    for (const Case& c :
         {Case{0, 0, u"0 of 0 files"_s, u"0%"_s}, Case{1, 3, u"1 of 3 files"_s, u"33%"_s},
          Case{2, 3, u"2 of 3 files"_s, u"67%"_s}, Case{7, 7, u"7 of 7 files"_s, u"100%"_s}}) {
        ScanProgress progress;
        progress.filesScanned = c.scanned;
        progress.totalFiles = c.total;
        EXPECT_EQ(scanCountText(progress), c.count);
        EXPECT_EQ(scanPercentText(progress), c.percent);
    }
}

// The sheet opens on the chooser; the scan step shows 0 of 0 files and 0% before the first file.
TEST(FirstRunSetup, OpensOnChooserAndScanStepStartsAtZero) {
    LibraryFixture f;
    SetupView setup(*f.scanner, *f.preferences, nullptr, [](QWidget*) { return std::optional<QUrl>(); });
    setup.show();
    EXPECT_EQ(setup.step(), SetupView::Step::selectDirectory);
    setup.selectDirectoryView()->chooseFolder(); // cancelled panel: nothing changes
    EXPECT_EQ(setup.step(), SetupView::Step::selectDirectory);
    EXPECT_EQ(setup.scanningView()->countLabel()->text(), u"0 of 0 files"_s);
    EXPECT_EQ(setup.scanningView()->percentLabel()->text(), u"0%"_s);
    EXPECT_TRUE(setup.scanningView()->currentFileLabel()->isHidden());
}

// Choosing a folder with audio files stores it, scans it and ends on "Setup Complete!" with the count.
TEST(FirstRunSetup, ScansChosenFolderToCompletion) {
    LibraryFixture f;
    const QString music = f.home.filePath(u"home/Müsic Øé"_s);
    QDir().mkpath(music);
    using fixtures::AudioKind;
    ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + u"/one.mp3"_s), AudioKind::mp3));
    ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + u"/two.wav"_s), AudioKind::wav));
    ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + u"/three.flac"_s), AudioKind::flac));
    const QUrl folder = QUrl::fromLocalFile(music);
    SetupView setup(*f.scanner, *f.preferences, nullptr,
                    [folder](QWidget*) { return std::optional<QUrl>(folder); });
    setup.show();
    bool sawScanning = false;
    QObject::connect(f.scanner.get(), &MusicLibraryScanner::isScanningChanged, &setup,
                     [&] { sawScanning = sawScanning || setup.step() == SetupView::Step::scanning; });
    setup.selectDirectoryView()->chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return setup.step() == SetupView::Step::complete; }));
    EXPECT_TRUE(sawScanning);
    EXPECT_EQ(f.preferences->musicDirectories(), QList<QUrl>{folder});
    EXPECT_EQ(setup.completeView()->countLine()->text(), u"Found 3 tracks in your library"_s);
    EXPECT_FALSE(setup.completeView()->countLine()->isHidden());
    setup.completeView()->continueButton()->click();
    EXPECT_FALSE(setup.isVisible());
}

// A folder that cannot be opened brings the DJ back to the chooser with the reason, not to
// "Setup Complete!"; the reason names the folder with its names in their real order, right-to-left
// ones among them.
TEST(FirstRunSetup, UnreadableFolderReturnsToChooserWithError) {
    for (const QString& name : {u"Music"_s, u"موسيقى/أغاني/حفلات"_s}) {
        SCOPED_TRACE(name.toStdString());
        LibraryFixture f;
        // A path under a file: no permission bits involved, so this holds as root too.
        QFile blocker(f.home.filePath(u"not-a-folder"_s));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QUrl folder = QUrl::fromLocalFile(f.home.filePath(u"not-a-folder/"_s + name));
        const std::unique_ptr<SetupView> setup = f.setupChoosing(folder);
        QLabel* error = setup->selectDirectoryView()->errorLine();
        ASSERT_TRUE(waitUntil([&] { return !error->isHidden(); }));
        EXPECT_EQ(setup->step(), SetupView::Step::selectDirectory);
        EXPECT_TRUE(withoutIsolates(error->text()).contains(folder.toLocalFile()));
        const QList<qsizetype> parts = drawnPathParts(error, folder.toLocalFile());
        EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << error->text().toStdString();
        EXPECT_FALSE(setup->isHidden()) << "the setup cannot be left without a library";
    }
}

// The folder panel starts in the music folder, or the home folder without one; never in the
// folder the program was started from.
TEST(FirstRunSetup, FolderPanelStartsInMusicOrHomeFolder) {
    QTemporaryDir home;
    const QByteArray homeBefore = qgetenv("HOME"), configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    const QString workingBefore = QDir::currentPath();
    QDir().mkpath(home.filePath(u"checkout"_s));
    QDir::setCurrent(home.filePath(u"checkout"_s));
    for (const bool hasMusic : {false, true}) {
        if (hasMusic)
            QDir().mkpath(home.filePath(u"Music"_s));
        const QString expected = hasMusic ? home.filePath(u"Music"_s) : home.path();
        EXPECT_EQ(files::panelStartFolder(), expected);
        QString shown;
        QTimer::singleShot(50, [&] {
            if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = panel->directory().absolutePath();
                panel->reject();
            }
        });
        EXPECT_FALSE(systemFolderChooser()(nullptr));
        EXPECT_EQ(shown, expected) << "music folder present: " << hasMusic;
    }
    QDir::setCurrent(workingBefore);
    qputenv("HOME", homeBefore);
    qputenv("XDG_CONFIG_HOME", configBefore);
}

// A chosen folder whose storage stops answering in the middle of the scan (a share that fails)
// brings the DJ back to the chooser with that reason, every line of it shown, not to "Setup
// Complete!" with what could be read.
TEST(FirstRunSetup, ChosenFolderThatStopsAnsweringSaysWhy) {
    LibraryFixture f;
    const QString source = f.home.filePath(u"Share"_s);
    QDir().mkpath(source);
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(fixtures::writeTaggedAudio(
            QFile::encodeName(source + QString::asprintf("/Song %d.mp3", i)), fixtures::AudioKind::mp3,
            {QString::asprintf("Song %d", i), u"Mira Vale"_s, {}, {}}));
    FailingFolder share(source, f.home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    share.failAfter(FailingFolder::Operation::reading, 4, EIO);
    const std::unique_ptr<SetupView> setup = f.setupChoosing(QUrl::fromLocalFile(share.path()));
    QLabel* error = setup->selectDirectoryView()->errorLine();
    ASSERT_TRUE(waitUntil([&] { return !error->isHidden(); }));
    EXPECT_EQ(setup->step(), SetupView::Step::selectDirectory);
    const QString expected =
        u"\u201C"_s + share.path() +
        u"\u201D stopped responding during the scan (Input/output error). Check the drive or "
        u"share, then scan again."_s;
    EXPECT_EQ(withoutIsolates(error->text()).toStdString(), expected.toStdString());
    QApplication::processEvents();
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "every line of it shown";
    EXPECT_FALSE(f.scanner->cache());
}

// While the scan walks the folder, before the files are counted, the scan step shows the files
// found so far over a busy bar, not "0 of 0 files" and "0%".
TEST(FirstRunSetup, WalkShowsTheFilesFoundSoFar) {
    LibraryFixture f;
    const QString source = f.home.filePath(u"Share"_s);
    for (const auto& [sub, count] : {std::pair{u"A"_s, 3}, std::pair{u"B"_s, 2}}) {
        QDir().mkpath(source + u'/' + sub);
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(
                fixtures::writeAudio(QFile::encodeName(source + u'/' + sub + QString::asprintf("/%d.mp3", i)),
                                     fixtures::AudioKind::mp3));
    }
    FailingFolder share(source, f.home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    share.holdAt(u"B"_s);
    const std::unique_ptr<SetupView> setup = f.setupChoosing(QUrl::fromLocalFile(share.path()));
    ScanningView* scanning = setup->scanningView();
    EXPECT_TRUE(waitUntil([&] {
        return scanning->countLabel()->text() == u"Finding music files\u2026 3 found"_s;
    })) << scanning->countLabel()->text().toStdString();
    EXPECT_TRUE(scanning->percentLabel()->text().isEmpty());
    EXPECT_EQ(scanning->progressBar()->maximum(), 0) << "a busy bar";
    EXPECT_EQ(setup->step(), SetupView::Step::scanning);
    share.resume();
    ASSERT_TRUE(waitUntil([&] { return setup->step() == SetupView::Step::complete; }));
    EXPECT_EQ(setup->completeView()->countLine()->text(), u"Found 5 tracks in your library"_s);
}

// A library that cannot be saved (a full disk) ends on "Setup Complete!" with its count and the
// reason it was not saved.
TEST(FirstRunSetup, LibraryThatCannotBeSavedIsToldOnTheLastStep) {
    LibraryFixture f;
    const QString music = f.home.filePath(u"home/Music"_s);
    QDir().mkpath(music);
    for (const char* name : {"/one.mp3", "/two.mp3"})
        ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + QString::fromUtf8(name)),
                                         fixtures::AudioKind::mp3));
    QCoro::waitFor(f.scanner->whenCacheLoaded());
    std::unique_ptr<SetupView> setup;
    {
        FullDisk full;
        ASSERT_TRUE(full.refuse());
        setup = f.setupChoosing(QUrl::fromLocalFile(music));
        ASSERT_TRUE(waitUntil([&] { return setup->step() == SetupView::Step::complete; }));
    }
    EXPECT_EQ(setup->completeView()->countLine()->text(), u"Found 2 tracks in your library"_s);
    EXPECT_FALSE(setup->completeView()->errorLine()->isHidden());
    EXPECT_EQ(setup->completeView()->errorLine()->text(),
              u"Your library couldn\u2019t be saved (Cannot write: File too large). It stays in use until "
              u"you quit; "
              u"free up disk space, then scan again to keep it."_s);
}
