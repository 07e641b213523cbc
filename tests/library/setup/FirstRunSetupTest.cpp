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
#include <gtest/gtest.h>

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
        SetupView setup(*f.scanner, *f.preferences, nullptr,
                        [folder](QWidget*) { return std::optional<QUrl>(folder); });
        setup.show();
        setup.selectDirectoryView()->chooseFolder();
        QLabel* error = setup.selectDirectoryView()->errorLine();
        ASSERT_TRUE(waitUntil([&] { return !error->isHidden(); }));
        EXPECT_EQ(setup.step(), SetupView::Step::selectDirectory);
        EXPECT_TRUE(withoutIsolates(error->text()).contains(folder.toLocalFile()));
        const QList<qsizetype> parts = drawnPathParts(error, folder.toLocalFile());
        EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << error->text().toStdString();
        EXPECT_FALSE(setup.isHidden()) << "the setup cannot be left without a library";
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
