#include "AudioFixtures.h"
#include "LoopWait.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/FailingFolder.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using fixtures::AudioKind;
using test::FailingFolder;

namespace {

// A scanner of the library at `music` in a temporary home, counting how often a completed
// scan emptied the match caches.
struct StorageFixture : ::testing::Test {
    QTemporaryDir home;
    QString appFolder = home.filePath(u"app"_s);
    QString source = home.filePath(u"Shäre"_s); // what the share holds
    std::unique_ptr<settings::UserDefaults> defaults =
        std::make_unique<settings::UserDefaults>(home.filePath(u"defaults.json"_s));
    std::unique_ptr<UserPreferences> preferences;
    int clearCount = 0;

    StorageFixture() {
        defaults->setStringArray(u"music_directories"_s, {});
        preferences = std::make_unique<UserPreferences>(*defaults, home.path());
    }

    std::unique_ptr<MusicLibraryScanner> scanner() {
        auto created = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, appFolder);
        created->setScanCompletedHandler([this]() -> QCoro::Task<void> {
            ++clearCount;
            co_return;
        });
        QCoro::waitFor(created->whenCacheLoaded());
        return created;
    }

    QString cachePath() const { return appFolder + u"/MusicLibraryCache.json"_s; }

    // Tagged mp3 files in three sub-folders and at the top, titled after their names.
    void writeShare(const QString& folder) {
        for (const QString& sub : {u"A"_s, u"B"_s, u"C"_s}) {
            QDir().mkpath(folder + u'/' + sub);
            for (int i = 1; i <= 3; ++i) {
                const QString name = sub + QString::number(i);
                ASSERT_TRUE(fixtures::writeTaggedAudio(
                    QFile::encodeName(folder + u'/' + sub + u'/' + name + u".mp3"_s), AudioKind::mp3,
                    {name, u"Mira Vale"_s, {}, {}}));
            }
        }
        ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(folder + u"/Top.mp3"_s), AudioKind::mp3,
                                               {u"Top"_s, u"Mira Vale"_s, {}, {}}));
    }

    // Every audio file under the folder given a later modification time, as a sync tool that
    // rewrites them does: the next scan reads each one again.
    static void touchAll(const QString& folder) {
        QDirIterator files(folder, {u"*.mp3"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QByteArray path = QFile::encodeName(files.next());
            struct stat info {};
            ASSERT_EQ(::stat(path.constData(), &info), 0);
            const timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec + 60, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        }
    }

    static QStringList titles(const MusicLibraryCache& cache) {
        QStringList found;
        for (const MusicLibraryFile& file : cache.files)
            found.append(file.title);
        return found;
    }
};

} // namespace

// A rescan whose share starts failing under it, in its walk or in its reads, or whose
// folder goes away, is not a completed scan: the library, its file and the events' matches
// stay as they were, and the scanner tells why, naming the folder. None of what the failing
// share gave (records of the file name and "Unknown Artist", a walk cut short) is kept.
TEST_F(StorageFixture, ShareThatFailsDuringARescanKeepsTheLibrary) {
    writeShare(source);
    FailingFolder share(source, home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    const QString music = share.path();
    struct Case {
        const char* what;
        FailingFolder::Operation after;
        int count;
        int error;
        bool gone;
    };
    const Case cases[] = {
        {"input/output errors right after the second sub-folder's listing", FailingFolder::Operation::listing,
         3, EIO, false},
        {"input/output errors right after the first sub-folder's listing", FailingFolder::Operation::listing,
         2, EIO, false},
        {"input/output errors in the middle of the reads", FailingFolder::Operation::reading, 12, EIO, false},
        {"a stale share from the third read on", FailingFolder::Operation::reading, 3, ESTALE, false},
        {"a share not connected from the start", FailingFolder::Operation::reading, 0, ENOTCONN, false},
        {"the folder gone in the middle of the reads", FailingFolder::Operation::reading, 12, ENOENT, true},
        {"the folder gone in the middle of the walk", FailingFolder::Operation::listing, 2, ENOENT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        share.answer();
        QFile::remove(cachePath());
        auto library = scanner();
        library->setReadThreadCount(2);
        QCoro::waitFor(library->scanLibrary(music));
        ASSERT_TRUE(library->cache());
        ASSERT_EQ(library->cache()->totalFiles, 10);
        const MusicLibraryCache before = *library->cache();
        const QByteArray fileBefore = files::readWholeFile(cachePath()).value_or(QByteArray());
        const int clearsBefore = clearCount;

        // Every file is read again by the rescan.
        touchAll(source);
        share.failAfter(c.after, c.count, c.error);
        testing::internal::CaptureStdout();
        QCoro::waitFor(library->scanLibrary(music));
        const std::string log = testing::internal::GetCapturedStdout();
        share.answer();

        EXPECT_FALSE(library->isScanning());
        EXPECT_FALSE(library->scanProgress().isComplete);
        ASSERT_TRUE(library->cache());
        EXPECT_EQ(titles(*library->cache()), titles(before));
        EXPECT_EQ(library->cache()->files, before.files);
        EXPECT_EQ(library->cache()->lastScanned, before.lastScanned);
        EXPECT_EQ(files::readWholeFile(cachePath()).value_or(QByteArray()), fileBefore);
        EXPECT_EQ(clearCount, clearsBefore) << "the events' matches were cleared";
        EXPECT_EQ(log.find("✅ Scan complete"), std::string::npos) << log;
        EXPECT_NE(log.find("❌ Scan stopped, "), std::string::npos) << log;
        EXPECT_NE(log.find("; the library stays as it was"), std::string::npos) << log;

        ASSERT_TRUE(library->scanProblem());
        const ScanProblem& problem = *library->scanProblem();
        EXPECT_EQ(problem.kind, ScanProblem::Kind::storageFailed);
        EXPECT_EQ(problem.folderPath, music);
        EXPECT_EQ(problem.folderGone, c.gone);
        EXPECT_TRUE(problem.libraryKept);
        if (!c.gone) {
            EXPECT_EQ(problem.reason, QString::fromLocal8Bit(std::strerror(c.error)));
        }
        const QString message = problem.message(music);
        EXPECT_TRUE(message.contains(u"\u201C"_s + music + u"\u201D"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"Your previous library is kept."_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.gone ? u"went away"_s : u"stopped responding"_s))
            << message.toStdString();

        // The share back: the next scan completes and the message is gone.
        QCoro::waitFor(library->scanLibrary(music));
        EXPECT_FALSE(library->scanProblem());
        EXPECT_EQ(library->cache()->totalFiles, 10);
        EXPECT_EQ(clearCount, clearsBefore + 1);
    }
}

// A rescan that finds no audio file at all in a folder of which the library holds some (a
// drive or share not connected: its mount folder is empty) keeps the library, and says so,
// alone or beside another folder; the first scan of an empty folder, and a folder emptied
// once the library no longer holds it, still make an empty library.
TEST_F(StorageFixture, FolderFoundEmptyAfterALibraryKeepsIt) {
    const QString drive = home.filePath(u"Drive"_s);
    const QString other = home.filePath(u"Other"_s);
    writeShare(drive);
    QDir().mkpath(other);
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(other + u"/Else.mp3"_s), AudioKind::mp3,
                                           {u"Else"_s, u"Kai Rivers"_s, {}, {}}));
    const QString away = home.filePath(u"away"_s);
    for (const QStringList& folders : {QStringList{drive}, QStringList{other, drive}}) {
        SCOPED_TRACE(folders.join(u", "_s).toStdString());
        QFile::remove(cachePath());
        auto library = scanner();
        QCoro::waitFor(library->scanLibraries(folders));
        ASSERT_TRUE(library->cache());
        const MusicLibraryCache before = *library->cache();
        const QByteArray fileBefore = files::readWholeFile(cachePath()).value_or(QByteArray());
        const int clearsBefore = clearCount;

        // Unmounted: the folder is there, empty.
        ASSERT_TRUE(QDir().rename(drive, away));
        QDir().mkpath(drive);
        testing::internal::CaptureStdout();
        QCoro::waitFor(library->scanLibraries(folders));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(library->cache()->files, before.files);
        EXPECT_EQ(library->cache()->lastScanned, before.lastScanned);
        EXPECT_EQ(files::readWholeFile(cachePath()).value_or(QByteArray()), fileBefore);
        EXPECT_EQ(clearCount, clearsBefore);
        EXPECT_FALSE(library->scanProgress().isComplete);
        EXPECT_NE(log.find("⚠️ Scan stopped, no audio files found in " + drive.toStdString()),
                  std::string::npos)
            << log;
        ASSERT_TRUE(library->scanProblem());
        EXPECT_EQ(library->scanProblem()->kind, ScanProblem::Kind::folderEmpty);
        EXPECT_EQ(library->scanProblem()->folderPath, drive);
        const QString message = library->scanProblem()->message(drive);
        EXPECT_TRUE(message.startsWith(u"No music files were found in \u201C"_s + drive + u"\u201D"_s))
            << message.toStdString();
        EXPECT_TRUE(message.contains(u"remove it from your folders in Settings"_s)) << message.toStdString();

        ASSERT_TRUE(QDir(drive).removeRecursively());
        ASSERT_TRUE(QDir().rename(away, drive));
    }

    // A library of another folder: the empty one makes an empty library.
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(other));
    const QString empty = home.filePath(u"Empty"_s);
    QDir().mkpath(empty);
    QCoro::waitFor(library->scanLibrary(empty));
    EXPECT_FALSE(library->scanProblem());
    EXPECT_EQ(library->cache()->totalFiles, 0);
    EXPECT_TRUE(library->scanProgress().isComplete);
}

// A library whose file cannot be written (a full disk) is in use, and the scanner says it
// was not saved and why; the file keeps the library before it, and the next start has that.
TEST_F(StorageFixture, LibraryThatCannotBeSavedIsTold) {
    writeShare(source);
    auto library = scanner();
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(source + u"/Z.mp3"_s), AudioKind::mp3,
                                           {u"Z"_s, u"Mira Vale"_s, {}, {}}));
    QCoro::waitFor(library->scanLibrary(source));
    const QByteArray fileBefore = files::readWholeFile(cachePath()).value_or(QByteArray());
    ASSERT_FALSE(fileBefore.isEmpty());
    ASSERT_TRUE(QFile::remove(source + u"/Z.mp3"_s));
    {
        test::FullDisk full;
        ASSERT_TRUE(full.refuse());
        QCoro::waitFor(library->scanLibrary(source));
    }
    EXPECT_EQ(library->cache()->totalFiles, 10);
    EXPECT_TRUE(library->scanProgress().isComplete);
    ASSERT_TRUE(library->scanProblem());
    EXPECT_EQ(library->scanProblem()->kind, ScanProblem::Kind::notSaved);
    EXPECT_EQ(library->scanProblem()->reason, u"Cannot write: File too large"_s);
    EXPECT_EQ(
        library->scanProblem()->message({}),
        u"Your library couldn\u2019t be saved (Cannot write: File too large). It stays in use until you "
        u"quit; free up disk space, then scan again to keep it."_s);
    EXPECT_EQ(files::readWholeFile(cachePath()).value_or(QByteArray()), fileBefore);
    EXPECT_EQ(scanner()->cache()->totalFiles, 11);

    // Room again: the next scan saves it, and the message is gone.
    QCoro::waitFor(library->scanLibrary(source));
    EXPECT_FALSE(library->scanProblem());
    EXPECT_EQ(scanner()->cache()->totalFiles, 10);
}

// A file retagged while the scan runs, after the scan read it, its size and modification
// time kept (as tag editors offer), is read again before the scan completes: the library
// has its new tags, and so has every later rescan, which trusts the records of files
// unchanged since the library was made.
TEST_F(StorageFixture, FileRetaggedDuringTheScanIsReadAgain) {
    QDir().mkpath(source);
    const QByteArray first = QFile::encodeName(source + u"/A Song.mp3"_s);
    ASSERT_TRUE(
        fixtures::writeTaggedAudio(first, AudioKind::mp3, {u"Golden Hour"_s, u"Mira Vale"_s, {}, {}}));
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(source + u"/B Song.mp3"_s), AudioKind::mp3,
                                           {u"Harbour"_s, u"Mira Vale"_s, {}, {}}));
    FailingFolder share(source, home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    auto library = scanner();
    library->setReadThreadCount(1);
    share.holdAt(u"B Song.mp3"_s);
    QCoro::Task<void> scan = library->scanLibrary(share.path());
    ASSERT_TRUE(share.waitUntilHeld());
    // The first file's record is taken: the scan shows the second.
    ASSERT_TRUE(fixtures::waitUntil([&] { return library->scanProgress().filesScanned == 2; }));
    ASSERT_TRUE(fixtures::retitleKeepingTime(first, u"Golden Hour (Radio Edit)"_s));
    share.resume();
    QCoro::waitFor(std::move(scan));
    ASSERT_TRUE(library->cache());
    EXPECT_EQ(titles(*library->cache()), (QStringList{u"Golden Hour (Radio Edit)"_s, u"Harbour"_s}));

    for (int rescan = 0; rescan < 2; ++rescan) {
        library = scanner();
        QCoro::waitFor(library->scanLibrary(share.path()));
        EXPECT_EQ(titles(*library->cache()), (QStringList{u"Golden Hour (Radio Edit)"_s, u"Harbour"_s}))
            << "rescan " << rescan;
    }
}

// The scan only ever opens the DJ's audio files for reading, their artwork read later
// included: a folder watched for written files sees none closed after writing, and a
// read-only share is never asked for writing.
TEST_F(StorageFixture, AudioFilesAreOpenedForReadingOnly) {
    QDir().mkpath(source + u"/Sub"_s);
    const struct {
        const char* name;
        AudioKind kind;
    } files[] = {{"One.mp3", AudioKind::mp3},
                 {"Sub/Two.flac", AudioKind::flac},
                 {"Sub/Three.m4a", AudioKind::m4a},
                 {"Four.wav", AudioKind::wav}};
    for (const auto& f : files)
        ASSERT_TRUE(fixtures::writeTaggedAudio(
            QFile::encodeName(source + u'/' + QString::fromUtf8(f.name)), f.kind,
            {QString::fromUtf8(f.name), u"Mira Vale"_s, {}, fixtures::artworkBytes(400)}));

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const QString& folder : QStringList{source, source + u"/Sub"_s})
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                      IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
                  0);
    {
        auto library = scanner();
        QCoro::waitFor(library->scanLibrary(source));
        ASSERT_EQ(library->cache()->totalFiles, 4);
        // The artwork as a screen shows it: read from the audio file again.
        int artwork = 0;
        for (const MusicLibraryFile& file : library->cache()->files) {
            if (file.artworkData) {
                ++artwork;
                EXPECT_EQ(*file.artworkData, fixtures::artworkBytes(400));
            }
        }
        EXPECT_GE(artwork, 3);
    }
    QStringList written;
    int readOnly = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const QString name = event->len ? QString::fromUtf8(event->name) : QString();
            if (event->mask & IN_CLOSE_WRITE)
                written.append(name);
            if (event->mask & IN_CLOSE_NOWRITE)
                ++readOnly;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(written.isEmpty()) << written.join(u", "_s).toStdString();
    EXPECT_GE(readOnly, 4);

    FailingFolder share(source, home.filePath(u"mnt"_s));
    if (!share.isMounted())
        GTEST_SKIP() << "no FUSE here";
    QFile::remove(cachePath());
    auto library = scanner();
    QCoro::waitFor(library->scanLibrary(share.path()));
    ASSERT_EQ(library->cache()->totalFiles, 4);
    for (const MusicLibraryFile& file : library->cache()->files)
        EXPECT_EQ(file.artist, u"Mira Vale"_s) << file.fileName.toStdString();
    EXPECT_EQ(share.openingsForWriting(), 0);
}
