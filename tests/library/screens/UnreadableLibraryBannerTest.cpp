/*
 * Builds a cache file with one scan, cuts it to half its bytes and renames the music folder away,
 * then puts a new scanner inside a full EventDetailView and watches the view's library banner. The
 * banner is hidden at first, shows the rescan-needed text once the scanner reports an unreadable
 * cache and has stopped scanning, shows the being-rescanned text while a scan of the restored
 * folder runs, and hides once that scan completes and cacheUnreadable() turns false.
 */
#include "AudioFixtures.h"
#include "LoopWait.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "platform/style/Banner.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/QtAudioFilePanel.h"
#include "workspace/QtExportSavePanel.h"
#include "workspace/UserDefaultsActor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// While the library's cache file could not be read the workspace says so above its requests:
// that it is being rescanned while the scan runs, that a rescan is needed when the folder could
// not be scanned; the strip goes once a scan has completed.
TEST(UnreadableLibraryBanner, ShownUntilAScanCompletes) {
    QTemporaryDir home;
    const QString music = home.filePath(u"music"_s);
    const QString appFolder = home.filePath(u"app"_s);
    QDir().mkpath(music);
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(music + u"/Song.mp3"_s),
                                           fixtures::AudioKind::mp3,
                                           {u"Golden Hour"_s, u"Mira Vale"_s, {}, {}}));
    settings::UserDefaults defaults(home.filePath(u"defaults.json"_s));
    defaults.setStringArray(u"music_directories"_s, {music});
    UserPreferences preferences(defaults, home.path());
    {
        // Scoped so this scanner is destroyed before its cache file is damaged.
        MusicLibraryScanner first(preferences, defaults, appFolder);
        QCoro::waitFor(first.scanLibrary(music));
    }
    // The cache file breaks off, and the folder it was scanned from is not there for now.
    const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
    const QByteArray whole = *files::readWholeFile(cachePath);
    // Half the bytes leaves the JSON cut off, which the next scanner must report as unreadable.
    ASSERT_TRUE(files::writeFileAtomically(cachePath, whole.left(whole.size() / 2)));
    // With the folder gone, a scan cannot read it, so the banner settles on the rescan-needed text
    // instead of clearing.
    ASSERT_TRUE(QDir(music).rename(music, music + u"-away"_s));

    MusicLibraryScanner scanner(preferences, defaults, appFolder);
    MatchCacheActor matchCache(appFolder + u"/MatchCache"_s);
    UserDefaultsActor savedChoices(defaults);
    QtAudioFilePanel filePanel;
    QtExportSavePanel savePanel;
    Event event;
    event.id = u"K7P2XQ"_s;
    event.name = u"Wedding"_s;
    auto viewModel = EventDetailViewModel::create(
        event,
        {.scanner = scanner,
         .matchCache = matchCache,
         .savedChoices = savedChoices,
         .filePanel = filePanel,
         .requestStream = [](const QString&) -> EventDetailViewModel::RequestStream { std::abort(); }});
    EventDetailViewEnvironment environment{.deleteEvent = [](const Event&) {},
                                           .joinPageBaseAddress = u"https://join.velmor.test"_s,
                                           .savePanel = savePanel,
                                           .network = nullptr};
    EventDetailView view(event, viewModel, std::move(environment));
    style::Banner* banner = view.libraryBanner();
    EXPECT_TRUE(banner->isHidden());

    // Both conditions are needed: while a scan still runs the banner holds the being-rescanned
    // text.
    ASSERT_TRUE(fixtures::waitUntil([&] { return scanner.cacheUnreadable() && !scanner.isScanning(); }));
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->message(), u"The music library could not be read. Rescan your music folder."_s);

    ASSERT_TRUE(QDir(music + u"-away"_s).rename(music + u"-away"_s, music));
    QString whileScanning;
    // The text is captured the moment scanning starts, because by the time waitFor returns the
    // banner is already hidden.
    QObject::connect(&scanner, &MusicLibraryScanner::isScanningChanged, [&](bool scanning) {
        if (scanning)
            whileScanning = banner->isHidden() ? QString() : banner->message();
    });
    QCoro::waitFor(scanner.scanLibrary(music));
    EXPECT_EQ(whileScanning, u"The music library could not be read and is being rescanned."_s);
    EXPECT_FALSE(scanner.cacheUnreadable());
    EXPECT_TRUE(banner->isHidden());
}
