#include "library/MusicLibraryScanner.h"

#include "AudioFixtures.h"
#include "LoopWait.h"
#include "library/FileMetadataReader.h"
#include "library/MusicLibraryCacheReader.h"
#include "library/UserPreferences.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using fixtures::AudioKind;

namespace {

struct ScannerFixture : ::testing::Test {
    QTemporaryDir home;
    QString appFolder = home.filePath(u"app"_s);
    QString music = home.filePath(u"Mü sic"_s);
    std::unique_ptr<settings::UserDefaults> defaults =
        std::make_unique<settings::UserDefaults>(home.filePath(u"defaults.json"_s));
    std::unique_ptr<UserPreferences> preferences;
    int clearCount = 0;
    // Paths whose names are not UTF-8, which QTemporaryDir cannot name: removed in reverse.
    QByteArrayList rawPaths;

    ScannerFixture() {
        defaults->setStringArray(u"music_directories"_s, {});
        preferences = std::make_unique<UserPreferences>(*defaults, home.path());
        QDir().mkpath(music);
    }
    ~ScannerFixture() override {
        for (auto path = rawPaths.crbegin(); path != rawPaths.crend(); ++path) {
            if (::unlink(path->constData()) != 0)
                ::rmdir(path->constData());
        }
    }

    std::unique_ptr<MusicLibraryScanner> scanner() {
        auto created = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, appFolder);
        created->setScanCompletedHandler([this]() -> QCoro::Task<void> {
            ++clearCount;
            co_return;
        });
        return created;
    }

    // A scanner once it has read its cache file.
    std::unique_ptr<MusicLibraryScanner> loadedScanner() {
        auto created = scanner();
        QCoro::waitFor(created->whenCacheLoaded());
        return created;
    }

    QByteArray at(const QString& relative) const { return QFile::encodeName(music + u'/' + relative); }

    // Three tagged files with artwork: Song.MP3, Sub/Tïtle.Flac and Sub/tune.m4a.
    void writeFilesWithArtwork() {
        QDir().mkpath(music + u"/Sub"_s);
        ASSERT_TRUE(fixtures::writeTaggedAudio(
            at(u"Song.MP3"_s), AudioKind::mp3,
            {u"Golden Hour"_s, u"Mira Vale"_s, u"Nights"_s, fixtures::artworkBytes(2048)}));
        ASSERT_TRUE(fixtures::writeTaggedAudio(
            at(u"Sub/Tïtle.Flac"_s), AudioKind::flac,
            {u"Flac Song"_s, u"Ärtist"_s, std::nullopt, fixtures::artworkBytes(300, 1)}));
        ASSERT_TRUE(fixtures::writeTaggedAudio(
            at(u"Sub/tune.m4a"_s), AudioKind::m4a,
            {u"Tune"_s, u"M4A Artist"_s, u"Album"_s, fixtures::artworkBytes(500, 2)}));
    }

    // A library that exercises the walk: cases, hidden entries, links, non-audio files.
    void buildLibrary() {
        QDir().mkpath(music + u"/Sub/Deeper"_s);
        QDir().mkpath(music + u"/.hidden"_s);
        QDir().mkpath(home.filePath(u"elsewhere"_s));
        writeFilesWithArtwork();
        ASSERT_TRUE(fixtures::writeTaggedAudio(at(u"Sub/Deeper/wave.wav"_s), AudioKind::wav,
                                               {u"Wave Song"_s, u"Wave Artist"_s, {}, {}}));
        ASSERT_TRUE(fixtures::writeAudio(at(u"untagged.mp3"_s), AudioKind::mp3));
        ASSERT_TRUE(fixtures::writeMp3WithTwoTitles(at(u"two.mp3"_s), u"Old Title"_s, u"New Title"_s));
        ASSERT_TRUE(
            files::writeFileAtomically(music + u"/notaudio.mp3"_s, QByteArray("plain text, not audio")));
        ASSERT_TRUE(files::writeFileAtomically(music + u"/readme.txt"_s, QByteArray("text")));
        ASSERT_TRUE(fixtures::writeAudio(at(u".hidden/secret.mp3"_s), AudioKind::mp3));
        ASSERT_TRUE(fixtures::writeAudio(at(u".dotfile.mp3"_s), AudioKind::mp3));
        ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(home.filePath(u"elsewhere/linked.mp3"_s)),
                                         AudioKind::mp3));
        ASSERT_EQ(::symlink(QFile::encodeName(home.filePath(u"elsewhere/linked.mp3"_s)).constData(),
                            at(u"link.mp3"_s).constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(home.filePath(u"elsewhere"_s)).constData(),
                            at(u"linkdir"_s).constData()),
                  0);
        // A name that is not UTF-8, made through the byte path.
        rawPaths.append(at(u"Sub/"_s) + QByteArray("bad\xFF\xFEname.wav"));
        ASSERT_TRUE(fixtures::writeAudio(rawPaths.last(), AudioKind::wav));
    }

    // The music folder as the DJ's only folder, scanned once: the cache file's text, and the
    // library when asked for.
    QByteArray scanAsTheOnlyFolder(MusicLibraryCache* library = nullptr) {
        defaults->setStringArray(u"music_directories"_s, {music});
        preferences = std::make_unique<UserPreferences>(*defaults, home.path());
        auto scanned = scanner();
        QCoro::waitFor(scanned->scanLibrary(music));
        if (library)
            *library = *scanned->cache();
        return files::readWholeFile(scanned->cacheFileURL().toLocalFile()).value_or(QByteArray());
    }

    // Returns once a file written from now on has a change time later than `time`: the file
    // system's clock is coarser than the system's.
    void waitForFileClockPast(const QDateTime& time) const {
        const QByteArray scratch = QFile::encodeName(home.filePath(u"clock"_s));
        ASSERT_TRUE(fixtures::waitUntil([&] {
            struct stat info {};
            return files::writeFileAtomically(QFile::decodeName(scratch), QByteArray("tick")) &&
                   ::stat(scratch.constData(), &info) == 0 && fileDate(info.st_ctim) > time;
        }));
    }

    // The record titled `from` in the cache file titled `to` instead: a scan that gives `to`
    // afterwards took the record from the previous library rather than from its file.
    void retitleInCacheFile(const QString& from, const QString& to) const {
        const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
        QByteArray text = files::readWholeFile(cachePath).value_or(QByteArray());
        const QByteArray before = "\"title\":\"" + from.toUtf8() + '"';
        ASSERT_EQ(text.count(before), 1);
        text.replace(before, QByteArray("\"title\":\"" + to.toUtf8() + '"'));
        ASSERT_TRUE(files::writeFileAtomically(cachePath, text));
    }

    static const MusicLibraryFile* byName(const MusicLibraryCache& cache, const QString& name) {
        for (const MusicLibraryFile& file : cache.files) {
            if (file.fileName == name)
                return &file;
        }
        return nullptr;
    }
};

} // namespace

// The walk takes supported extensions in any case, skips hidden entries, links and other files,
// and each file's tags land in its record (later title wins, artwork logged, defaults otherwise).
TEST_F(ScannerFixture, ScansRealTaggedFiles) {
    buildLibrary();
    auto library = scanner();
    testing::internal::CaptureStdout();
    QCoro::waitFor(library->scanLibrary(music));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(library->cache());
    const MusicLibraryCache& cache = *library->cache();
    QStringList names;
    for (const MusicLibraryFile& file : cache.files)
        names.append(file.fileName);
    EXPECT_EQ(names, (QStringList{u"Song.MP3"_s, u"wave.wav"_s, u"Tïtle.Flac"_s, u"tune.m4a"_s,
                                  u"notaudio.mp3"_s, u"two.mp3"_s, u"untagged.mp3"_s}));
    EXPECT_EQ(cache.totalFiles, 7);
    EXPECT_EQ(cache.libraryPath, music);

    const MusicLibraryFile* song = byName(cache, u"Song.MP3"_s);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, u"Golden Hour"_s);
    EXPECT_EQ(song->artist, u"Mira Vale"_s);
    EXPECT_EQ(song->album, u"Nights"_s);
    EXPECT_EQ(song->artworkData, fixtures::artworkBytes(2048));
    EXPECT_EQ(song->id, QString::fromLatin1((music + u"/Song.MP3"_s).toUtf8().toBase64()));
    EXPECT_EQ(song->fileSize, QFileInfo(music + u"/Song.MP3"_s).size());
    ASSERT_TRUE(song->duration);
    EXPECT_GT(*song->duration, 0.5);
    EXPECT_FALSE(song->bpm);
    EXPECT_EQ(byName(cache, u"Tïtle.Flac"_s)->artworkData, fixtures::artworkBytes(300, 1));
    EXPECT_EQ(byName(cache, u"tune.m4a"_s)->title, u"Tune"_s);
    EXPECT_EQ(byName(cache, u"tune.m4a"_s)->artworkData, fixtures::artworkBytes(500, 2));
    EXPECT_EQ(byName(cache, u"wave.wav"_s)->artist, u"Wave Artist"_s);
    EXPECT_EQ(byName(cache, u"two.mp3"_s)->title, u"New Title"_s);
    for (const auto name : {u"untagged.mp3", u"notaudio.mp3"}) {
        const MusicLibraryFile* file = byName(cache, QString::fromUtf16(name));
        EXPECT_EQ(file->title, QString::fromUtf16(name).chopped(4));
        EXPECT_EQ(file->artist, u"Unknown Artist"_s);
        EXPECT_FALSE(file->album);
    }
    EXPECT_FALSE(byName(cache, u"notaudio.mp3"_s)->duration);

    for (const std::string& line :
         {"🎵 Starting library scan at: " + music.toStdString(),
          "🔍 Scanning directory: " + music.toStdString(), std::string("📁 Scanned 2 subdirectories"),
          "⚠️ Passed over a file whose name is not UTF-8: " + music.toStdString() +
              "/Sub/bad\\xFF\\xFEname.wav",
          std::string("🎵 Found 7 audio files\n"),
          std::string("🎵 Found 7 audio files (including subdirectories)"),
          std::string("✅ Found artwork for 'Golden Hour' (2048 bytes)"),
          std::string("✅ Found artwork for 'Tune' (500 bytes)"),
          std::string("✅ Scan complete: 7 files cached")})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(clearCount, 1);
    EXPECT_TRUE(library->scanProgress().isComplete);
    EXPECT_FALSE(library->isScanning());
}

// Progress moves through (name, 1..n, n) before each file; the cache file reloads as the same library.
TEST_F(ScannerFixture, ProgressAndCacheFile) {
    buildLibrary();
    auto library = scanner();
    QList<ScanProgress> seen;
    QObject::connect(library.get(), &MusicLibraryScanner::scanProgressChanged,
                     [&seen](const ScanProgress& progress) { seen.append(progress); });
    QCoro::waitFor(library->scanLibrary(music));
    ASSERT_GE(seen.size(), 9);
    EXPECT_EQ(seen.first().totalFiles, 0);
    EXPECT_EQ(seen.at(1).totalFiles, 7);
    for (qsizetype i = 0; i < 7; ++i) {
        EXPECT_EQ(seen.at(2 + i).filesScanned, i + 1);
        EXPECT_EQ(seen.at(2 + i).currentFile, library->cache()->files.at(i).fileName);
        EXPECT_FALSE(seen.at(2 + i).isComplete);
    }
    EXPECT_TRUE(seen.last().isComplete);

    auto reloaded = loadedScanner();
    ASSERT_TRUE(reloaded->cache());
    EXPECT_EQ(reloaded->cache()->files, library->cache()->files);
    EXPECT_EQ(reloaded->cache()->lastScanned, library->cache()->lastScanned);
}

// Reading on many threads gives the very library and log lines of a one-at-a-time read, and so
// does a rescan that takes every unchanged file from the previous library. The cache file is the
// encoding of the finished library, and the previous library's file stays in place until the
// scan completes.
TEST_F(ScannerFixture, ParallelReadAndRescanEqualSequentialRead) {
    for (int i = 0; i < 60; ++i) {
        const auto kind = static_cast<AudioKind>(i % 4);
        const char* extension[] = {"mp3", "wav", "flac", "m4a"};
        fixtures::writeTaggedAudio(
            at(QString::asprintf("f%02d.%s", i, extension[i % 4])), kind,
            {QString::asprintf("Title %d", i),
             u"Artist"_s,
             {},
             i % 3 == 0 ? std::optional(fixtures::artworkBytes(100 + i, i)) : std::nullopt});
    }
    std::vector<QList<MusicLibraryFile>> results;
    std::vector<std::string> logs;
    std::vector<QByteArray> cacheFiles;
    std::optional<QByteArray> midScanFile;
    auto library = scanner();
    const QString cachePath = library->cacheFileURL().toLocalFile();
    for (int run = 0; run < 3; ++run) {
        // Runs 0 and 1 read every file (no previous library); run 2 rescans.
        if (run < 2) {
            QFile::remove(cachePath);
            library = loadedScanner();
            library->setReadThreadCount(run == 0 ? 1 : 8);
        }
        QObject::connect(library.get(), &MusicLibraryScanner::scanProgressChanged,
                         [&](const ScanProgress& progress) {
                             if (run == 2 && progress.filesScanned == 50)
                                 midScanFile = files::readWholeFile(cachePath);
                         });
        testing::internal::CaptureStdout();
        QCoro::waitFor(library->scanLibrary(music));
        logs.push_back(testing::internal::GetCapturedStdout());
        results.push_back(library->cache()->files);
        cacheFiles.push_back(files::readWholeFile(cachePath).value_or(QByteArray()));
        EXPECT_EQ(cacheFiles.back(), *encodeMusicLibraryCache(*library->cache()));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
    EXPECT_EQ(midScanFile, cacheFiles[1]);
    EXPECT_NE(cacheFiles[2], cacheFiles[1]); // a later scan time
}

// An empty folder completes with a saved library of 0 files and clears the match caches.
TEST_F(ScannerFixture, EmptyFolderSavesEmptyLibrary) {
    buildLibrary();
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(music));
    const QString empty = home.filePath(u"empty"_s);
    QDir().mkpath(empty);
    QCoro::waitFor(library->scanLibrary(empty));
    EXPECT_EQ(library->cache()->totalFiles, 0);
    EXPECT_EQ(clearCount, 2);
    EXPECT_EQ(loadedScanner()->cache()->libraryPath, empty);
}

// A folder that cannot be opened ends the scan with library, file and match caches untouched.
TEST_F(ScannerFixture, MissingFolderChangesNothing) {
    buildLibrary();
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(music));
    const QByteArray fileBefore = *files::readWholeFile(library->cacheFileURL().toLocalFile());
    testing::internal::CaptureStdout();
    QCoro::waitFor(library->scanLibrary(home.filePath(u"gone"_s)));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("❌ Failed to access directory: " + home.filePath(u"gone"_s).toStdString()),
              std::string::npos);
    EXPECT_FALSE(library->isScanning());
    EXPECT_FALSE(library->scanProgress().isComplete);
    EXPECT_EQ(library->scanProgress().totalFiles, 0);
    EXPECT_EQ(library->cache()->libraryPath, music);
    EXPECT_EQ(*files::readWholeFile(library->cacheFileURL().toLocalFile()), fileBefore);
    EXPECT_EQ(clearCount, 1);
}

// A scan asked for while one runs returns at once; the library holds the first folder.
TEST_F(ScannerFixture, OneScanAtATime) {
    buildLibrary();
    const QString other = home.filePath(u"other"_s);
    QDir().mkpath(other);
    auto library = scanner();
    QCoro::Task<void> first = library->scanLibrary(music);
    EXPECT_TRUE(library->isScanning());
    QCoro::Task<void> second = library->scanLibrary(other);
    EXPECT_TRUE(second.isReady());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(library->cache()->libraryPath, music);
    EXPECT_EQ(clearCount, 1);
}

// The legacy defaults entry is removed at start with three lines; without it nothing is logged.
TEST_F(ScannerFixture, LegacyEntryIsRemoved) {
    defaults->setData(u"MusicLibraryCache"_s, QByteArray("old"));
    testing::internal::CaptureStdout();
    auto library = loadedScanner();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "🔄 Migrating music library cache from UserDefaults to file storage...\n"
                   "✅ Removed oversized cache from UserDefaults\n"
                   "ℹ️  Music library will be rescanned on next use\n");
    EXPECT_FALSE(defaults->contains(u"MusicLibraryCache"_s));
    EXPECT_FALSE(library->cache());
    EXPECT_FALSE(library->cacheUnreadable());
    testing::internal::CaptureStdout();
    loadedScanner();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

namespace {

QStringList pathsOf(const QList<MusicLibraryFile>& files) {
    QStringList paths;
    for (const MusicLibraryFile& file : files)
        paths.append(file.filePath);
    return paths;
}

} // namespace

// A cache file that does not read whole is moved aside as it is, never saved over; what could
// be read of it is the library until the scan that starts at once has rebuilt it, and the
// workspace is told meanwhile (cacheUnreadable). The rebuilt library holds every file that was
// readable, and its file reads whole.
TEST_F(ScannerFixture, DamagedCacheFileIsMovedAsideAndRescanned) {
    buildLibrary();
    MusicLibraryCache first;
    const QByteArray good = scanAsTheOnlyFolder(&first);
    const QStringList scanned = pathsOf(first.files);
    const qsizetype second = good.indexOf("{\"id\"", good.indexOf("{\"id\"") + 1);
    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"no JSON", "\x01\x02 not json"},
        {"a size of 1e400",
         QByteArray(good).replace(good.indexOf("\"fileSize\":", second), 11, "\"fileSize\":1e400,\"x\":")},
        {"a modification time too large for a date",
         QByteArray(good).replace(good.indexOf("\"lastModified\":", second), 15,
                                  "\"lastModified\":9e18,\"x\":")},
    };
    const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : QDir(appFolder).entryList({u"*.damaged-*"_s}, QDir::Files))
            QFile::remove(appFolder + u'/' + old);
        ASSERT_TRUE(files::writeFileAtomically(cachePath, c.text));
        const MusicLibraryCacheReading readable = readMusicLibraryCacheFile(cachePath);
        ASSERT_TRUE(readable.damaged);

        testing::internal::CaptureStdout();
        auto library = scanner();
        QStringList meanwhile;
        bool told = false;
        QObject::connect(library.get(), &MusicLibraryScanner::cacheUnreadableChanged, [&](bool unreadable) {
            if (unreadable) {
                told = true;
                meanwhile = library->cache() ? pathsOf(library->cache()->files) : QStringList();
            }
        });
        ASSERT_TRUE(fixtures::waitUntil(
            [&] { return told && !library->isScanning() && !library->cacheUnreadable(); }));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("⚠️ Moved aside a damaged file: " + cachePath.toStdString()),
                  std::string::npos);
        EXPECT_NE(log.find("✅ Scan complete: 7 files cached"), std::string::npos);

        const QStringList copies =
            QDir(appFolder).entryList({u"MusicLibraryCache.json.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(files::readWholeFile(appFolder + u'/' + copies.first()), c.text);
        EXPECT_EQ(meanwhile, readable.cache ? pathsOf(readable.cache->files) : QStringList());
        EXPECT_EQ(pathsOf(library->cache()->files), scanned);
        for (const QString& path : meanwhile)
            EXPECT_TRUE(scanned.contains(path)) << path.toStdString();
        const MusicLibraryCacheReading saved = readMusicLibraryCacheFile(cachePath);
        EXPECT_FALSE(saved.damaged);
        ASSERT_TRUE(saved.cache);
        EXPECT_EQ(saved.cache->files, library->cache()->files);
    }
}

// A damaged cache file is rebuilt as the DJ's rescan builds it: from every one of the DJ's
// folders in their order, a folder that is gone left out, the library named after the first
// folder scanned.
TEST_F(ScannerFixture, DamagedCacheFileIsRebuiltFromEveryFolder) {
    const QString second = home.filePath(u"Second"_s);
    QDir().mkpath(second);
    ASSERT_TRUE(fixtures::writeTaggedAudio(at(u"A1.mp3"_s), AudioKind::mp3, {u"A1"_s, u"Artist"_s, {}, {}}));
    ASSERT_TRUE(fixtures::writeTaggedAudio(at(u"A2.mp3"_s), AudioKind::mp3, {u"A2"_s, u"Artist"_s, {}, {}}));
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(second + u"/B1.flac"_s), AudioKind::flac,
                                           {u"B1"_s, u"Artist"_s, {}, {}}));
    defaults->setStringArray(u"music_directories"_s, {music, second});
    preferences = std::make_unique<UserPreferences>(*defaults, home.path());
    QByteArray good;
    {
        auto library = scanner();
        QCoro::waitFor(library->scanMusicDirectories());
        ASSERT_EQ(library->cache()->totalFiles, 3);
        good = *files::readWholeFile(library->cacheFileURL().toLocalFile());
    }
    struct Case {
        const char* what;
        bool firstGone;
        QStringList titles;
        QString libraryPath;
    };
    // The last case removes the first folder for good.
    const Case cases[] = {
        {"every folder there", false, {u"A1"_s, u"A2"_s, u"B1"_s}, music},
        {"the first folder gone", true, {u"B1"_s}, second},
    };
    const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.firstGone) {
            ASSERT_TRUE(QDir(music).removeRecursively());
        }
        ASSERT_TRUE(files::writeFileAtomically(cachePath, good.left(good.size() / 2)));
        auto library = scanner();
        bool told = false;
        bool scanEnded = false;
        QObject::connect(library.get(), &MusicLibraryScanner::cacheUnreadableChanged,
                         [&](bool unreadable) { told = told || unreadable; });
        QObject::connect(library.get(), &MusicLibraryScanner::isScanningChanged,
                         [&](bool scanning) { scanEnded = !scanning; });
        ASSERT_TRUE(fixtures::waitUntil([&] { return told && scanEnded; }));
        EXPECT_FALSE(library->cacheUnreadable());
        ASSERT_TRUE(library->cache());
        QStringList titles;
        for (const MusicLibraryFile& file : library->cache()->files)
            titles.append(file.title);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(library->cache()->libraryPath, c.libraryPath);
        const MusicLibraryCacheReading saved = readMusicLibraryCacheFile(cachePath);
        ASSERT_TRUE(saved.cache);
        EXPECT_EQ(saved.cache->libraryPath, c.libraryPath);
        EXPECT_EQ(saved.cache->files, library->cache()->files);
    }
}

// The salvage of a damaged cache file is the library only until the rebuild, which reads every
// file's tags again: a record that lost its album, duration and artwork to the damage, its file
// unchanged, has them again. A later rescan takes them over from the rebuilt library's file.
TEST_F(ScannerFixture, RebuildAfterDamagedRecordReadsItsFileAgain) {
    writeFilesWithArtwork();
    MusicLibraryCache first;
    const QByteArray good = scanAsTheOnlyFolder(&first);
    const QList<MusicLibraryFile>& scanned = first.files;
    const MusicLibraryFile song = *byName(first, u"Song.MP3"_s);
    ASSERT_TRUE(song.album && song.duration && song.artworkData);

    // Song.MP3's album, duration and artwork become values of the wrong kind.
    QByteArray damaged = good;
    const QByteArray album = "\"album\":\"Nights\"";
    const qsizetype albumAt = damaged.indexOf(album);
    ASSERT_GE(albumAt, 0);
    damaged.replace(albumAt, album.size(), "\"album\":7");
    const qsizetype duration = damaged.indexOf("\"duration\":", albumAt);
    ASSERT_GE(duration, 0);
    const qsizetype durationEnd = damaged.indexOf(',', duration);
    damaged.replace(duration, durationEnd - duration, "\"duration\":\"long\"");
    const QByteArray artwork = "\"artworkData\":\"" + fixtures::artworkBytes(2048).toBase64() + '"';
    ASSERT_EQ(damaged.count(artwork), 1);
    damaged.replace(artwork, "\"artworkData\":[7]");
    const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
    ASSERT_TRUE(files::writeFileAtomically(cachePath, damaged));
    const MusicLibraryCacheReading salvage = readMusicLibraryCacheFile(cachePath);
    ASSERT_TRUE(salvage.damaged);
    ASSERT_TRUE(salvage.cache);
    const MusicLibraryFile* salvaged = byName(*salvage.cache, u"Song.MP3"_s);
    ASSERT_TRUE(salvaged);
    EXPECT_FALSE(salvaged->album || salvaged->duration || salvaged->artworkData);

    // Song.MP3 as its tags give it, every record as `expected`: in the library and in its file.
    const auto expectWhole = [&](const MusicLibraryScanner& library,
                                 const QList<MusicLibraryFile>& expected) {
        const MusicLibraryCacheReading saved = readMusicLibraryCacheFile(cachePath);
        EXPECT_FALSE(saved.damaged);
        ASSERT_TRUE(saved.cache && library.cache());
        for (const MusicLibraryCache* cache : {library.cache().get(), &*saved.cache}) {
            const MusicLibraryFile* found = byName(*cache, u"Song.MP3"_s);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->album.value_or(u"<none>"_s).toStdString(), "Nights");
            EXPECT_EQ(found->duration, song.duration);
            EXPECT_EQ(found->artworkData ? found->artworkData->size() : 0, 2048);
            EXPECT_TRUE(found->artworkData == song.artworkData);
            EXPECT_EQ(cache->files, expected);
        }
    };
    auto library = scanner();
    bool told = false;
    QObject::connect(library.get(), &MusicLibraryScanner::cacheUnreadableChanged,
                     [&](bool unreadable) { told = told || unreadable; });
    ASSERT_TRUE(
        fixtures::waitUntil([&] { return told && !library->isScanning() && !library->cacheUnreadable(); }));
    {
        SCOPED_TRACE("the rebuild");
        expectWhole(*library, scanned);
    }

    // Song.MP3 left alone, its record retitled in the rebuilt file: the rescan that has the new
    // title took the record over from there.
    library.reset();
    retitleInCacheFile(u"Golden Hour"_s, u"Golden Hout"_s);
    QList<MusicLibraryFile> retitled = scanned;
    for (MusicLibraryFile& file : retitled) {
        if (file.fileName == u"Song.MP3"_s)
            file.title = u"Golden Hout"_s;
    }
    library = loadedScanner();
    QCoro::waitFor(library->scanLibrary(music));
    SCOPED_TRACE("the rescan");
    expectWhole(*library, retitled);
}

// A rescan takes a file from the previous library without opening it only when it has not
// changed since that library was made: a file retagged with its size and modification time
// kept (as tag editors offer) is read again, as is one with a later time; a file left alone
// keeps its previous record.
TEST_F(ScannerFixture, RescanReadsOnlyChangedFiles) {
    buildLibrary();
    const QByteArray song = at(u"Song.MP3"_s);
    const QByteArray wave = at(u"Sub/Deeper/wave.wav"_s);
    struct stat before {};
    ASSERT_EQ(::stat(song.constData(), &before), 0);
    {
        auto first = scanner();
        QCoro::waitFor(first->scanLibrary(music));
        waitForFileClockPast(first->cache()->lastScanned);
    }
    // Left alone: its previous record, retitled in the cache file, is what a takeover gives.
    retitleInCacheFile(u"Tune"_s, u"Tuna"_s);
    ASSERT_TRUE(fixtures::retitleKeepingTime(song, u"Golden Hour (Radio Edit)"_s));
    struct stat after {};
    ASSERT_EQ(::stat(song.constData(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Changed: new tags and a later time.
    ASSERT_TRUE(fixtures::writeTaggedAudio(wave, AudioKind::wav, {u"New Wave"_s, u"Wave Artist"_s, {}, {}}));
    const timespec later[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, wave.constData(), later, 0), 0);

    auto library = loadedScanner();
    QCoro::waitFor(library->scanLibrary(music));
    const MusicLibraryCache& cache = *library->cache();
    EXPECT_EQ(byName(cache, u"tune.m4a"_s)->title, u"Tuna"_s);
    EXPECT_EQ(byName(cache, u"tune.m4a"_s)->artworkData, fixtures::artworkBytes(500, 2));
    EXPECT_EQ(byName(cache, u"Song.MP3"_s)->title.toStdString(), "Golden Hour (Radio Edit)");
    EXPECT_EQ(byName(cache, u"Song.MP3"_s)->artworkData, fixtures::artworkBytes(2048));
    EXPECT_EQ(byName(cache, u"wave.wav"_s)->title.toStdString(), "New Wave");
    EXPECT_EQ(byName(cache, u"wave.wav"_s)->lastModified.toSecsSinceEpoch(), before.st_mtim.tv_sec + 10);
}

// Names without a UTF-8 form (a library copied from an old drive in Latin-1), a file's own or
// a folder's above it, are left out of the library with one line each that names the file's
// very bytes: two such names never become one record, nor one line, every record's path names
// its file, and a rescan gives the same library.
TEST_F(ScannerFixture, NamesWithoutUtf8FormAreLeftOut) {
    ASSERT_TRUE(fixtures::writeTaggedAudio(at(u"Café Latin.mp3"_s), AudioKind::mp3,
                                           {u"Café Latin"_s, u"Mira Vale"_s, {}, {}}));
    rawPaths = {at(QString()) + "Caf\xE9 Latin.mp3", at(QString()) + "Caf\xE8 Latin.mp3",
                at(QString()) + "Ol\xE9", at(QString()) + "Ol\xE9/Inside.mp3"};
    ASSERT_EQ(::mkdir(rawPaths[2].constData(), 0755), 0);
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const int i : {0, 1, 3}) {
        ASSERT_TRUE(fixtures::writeTaggedAudio(rawPaths[i], AudioKind::mp3,
                                               {QString::asprintf("Latin %d", i), u"Artist"_s, {}, {}}));
        ASSERT_EQ(::utimensat(AT_FDCWD, rawPaths[i].constData(), times, 0), 0);
    }
    auto library = scanner();
    QList<MusicLibraryFile> scanned;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run == 0 ? "the scan" : run == 1 ? "the rescan" : "the rescan after a restart");
        if (run == 2)
            library = loadedScanner();
        testing::internal::CaptureStdout();
        QCoro::waitFor(library->scanLibrary(music));
        const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
        const QString line = u"⚠️ Passed over a file whose name is not UTF-8: "_s + music;
        // Each line tells its file apart: the bytes without a UTF-8 form as \xHH.
        EXPECT_EQ(log.count(line + u"/Caf\\xE9 Latin.mp3\n"_s), 1);
        EXPECT_EQ(log.count(line + u"/Caf\\xE8 Latin.mp3\n"_s), 1);
        EXPECT_EQ(log.count(line + u"/Ol\\xE9/Inside.mp3\n"_s), 1);
        EXPECT_EQ(log.count(u"⚠️"_s), 3);
        ASSERT_EQ(library->cache()->files.size(), 1);
        const MusicLibraryFile& file = library->cache()->files.first();
        EXPECT_EQ(file.filePath, music + u"/Café Latin.mp3"_s);
        EXPECT_EQ(file.title, u"Café Latin"_s);
        EXPECT_TRUE(QFile(file.filePath).open(QIODevice::ReadOnly));
        if (run == 0)
            scanned = library->cache()->files;
        EXPECT_EQ(library->cache()->files, scanned);
    }
}

// A field that holds several values is stored with every one of them, in the file's order,
// joined by ", ", in every tag format; an ID3v2.3 artist written with "/" stays as written.
TEST_F(ScannerFixture, FieldsWithSeveralValuesKeepEveryValue) {
    struct Case {
        QString name;
        AudioKind kind;
        int id3v2Version;
        QStringList titles, artists;
        QString title, artist;
    };
    const Case cases[] = {
        {u"v23.mp3"_s,
         AudioKind::mp3,
         3,
         {u"Golden Hour"_s},
         {u"Inès Moreau/Kai Rivers"_s},
         u"Golden Hour"_s,
         u"Inès Moreau/Kai Rivers"_s},
        {u"v24.mp3"_s,
         AudioKind::mp3,
         4,
         {u"Golden Hour"_s, u"Radio Edit"_s},
         {u"Inès Moreau"_s, u"Kai Rivers"_s},
         u"Golden Hour, Radio Edit"_s,
         u"Inès Moreau, Kai Rivers"_s},
        {u"two.flac"_s,
         AudioKind::flac,
         4,
         {u"Tequila Sunset"_s, u"Explicit"_s},
         {u"Inès Moreau"_s, u"DJ Café"_s},
         u"Tequila Sunset, Explicit"_s,
         u"Inès Moreau, DJ Café"_s},
        {u"two.m4a"_s,
         AudioKind::m4a,
         4,
         {u"Nights"_s, u"Live"_s},
         {u"Inès Moreau"_s, u"DJ Café"_s},
         u"Nights, Live"_s,
         u"Inès Moreau, DJ Café"_s},
        {u"one.flac"_s, AudioKind::flac, 4, {u"Harbour"_s}, {u"Mira Vale"_s}, u"Harbour"_s, u"Mira Vale"_s},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(fixtures::writeAudioWithValues(at(c.name), c.kind, c.titles, c.artists, c.id3v2Version));
    ASSERT_TRUE(files::readWholeFile(music + u"/v23.mp3"_s).value_or(QByteArray()).startsWith("ID3\x03"));
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(music));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const MusicLibraryFile* file = byName(*library->cache(), c.name);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->title.toStdString(), c.title.toStdString());
        EXPECT_EQ(file->artist.toStdString(), c.artist.toStdString());
    }
}

// A length no audio file has (a Xing frame count of 0xFFFFFFFF overflows the reader's
// milliseconds) is stored as unknown.
TEST_F(ScannerFixture, AbsurdDurationIsStoredAsUnknown) {
    ASSERT_TRUE(fixtures::writeMp3WithXingFrames(at(u"huge.mp3"_s), 0xFFFFFFFFU));
    ASSERT_TRUE(fixtures::writeMp3WithXingFrames(at(u"plain.mp3"_s), 38));
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(music));
    EXPECT_FALSE(byName(*library->cache(), u"huge.mp3"_s)->duration);
    ASSERT_TRUE(byName(*library->cache(), u"plain.mp3"_s)->duration);
    EXPECT_NEAR(*byName(*library->cache(), u"plain.mp3"_s)->duration, 0.99, 0.01);
    EXPECT_TRUE(files::readWholeFile(library->cacheFileURL().toLocalFile()));
}
