// The files the program keeps and reads back at start (the settings, the library cache, the
// events' match-cache files) as another program or an accident may leave them: cut short while
// or after they are read, a pipe, a link to a device, a huge sparse file. Each case runs in a
// process of its own, with a bound on its time and memory: a reader that stops the program,
// waits forever or reads without end fails its case without taking the suite down.
#include "AudioFixtures.h"
#include "fixtures/WorkspaceFixtures.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryCacheReader.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/WaitUntil.h"
#include "workspace/MatchCacheActor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// What one case found, as its process tells it on the error stream.
void tell(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::fflush(stderr);
}

// The bounds of a case's process: a reader that waits forever is ended by the alarm, one that
// reads without end by running out of memory.
void boundTheProcess(unsigned seconds, qint64 memory) {
    ::alarm(seconds);
    const rlimit data{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
    ::setrlimit(RLIMIT_DATA, &data);
}

// How many copies of the file were moved aside beside it.
qsizetype copiesMovedAside(const QString& path) {
    const QFileInfo file(path);
    return file.dir().entryList({file.fileName() + u".damaged-*"_s}, QDir::AllEntries | QDir::System).size();
}

// Cuts the file to `size` bytes after `delay`, while the caller reads it.
std::jthread cutLater(const QString& path, std::chrono::microseconds delay, qint64 size) {
    return std::jthread([path = QFile::encodeName(path), delay, size] {
        std::this_thread::sleep_for(delay);
        ::truncate(path.constData(), size);
    });
}

// What a reading kept, in order, and whether it moved the file aside.
struct Reading {
    QStringList kept;
    bool movedAside = false;
};

// The file written anew and read once for each delay, cut to half of it that long after the
// reading began: each reading either read all that was written and moved nothing aside, or
// moved the file aside and kept the first of what was written.
void readWhileCut(const QString& path, const QStringList& written, const std::function<void()>& write,
                  const std::function<Reading()>& read) {
    int cutWhileRead = 0;
    for (const int delay : {0, 500, 1000, 2000, 4000, 8000, 12000, 20000}) {
        QFile::remove(path);
        const QFileInfo file(path);
        for (const QString& copy : file.dir().entryList({file.fileName() + u".damaged-*"_s}))
            QFile::remove(file.dir().filePath(copy));
        write();
        Reading reading;
        {
            const std::jthread cut =
                cutLater(path, std::chrono::microseconds(delay), QFileInfo(path).size() / 2);
            reading = read();
        }
        const qsizetype copies = copiesMovedAside(path);
        const bool whole = !reading.movedAside && copies == 0 && reading.kept == written;
        const bool kept =
            reading.movedAside && copies == 1 && reading.kept == written.mid(0, reading.kept.size());
        if (!whole && !kept) {
            tell(u"a reading cut after %1 µs neither read whole nor kept what it read"_s.arg(delay));
            return;
        }
        cutWhileRead += kept ? 1 : 0;
    }
    tell(cutWhileRead > 0 ? u"every reading read whole or kept what it read"_s : u"no reading met the cut"_s);
}

// ---- Match-cache files ----------------------------------------------------------------------

// An event's matches, each with a cover of `coverSize` bytes, different for every one.
MatchCacheActor::Entry coveredEntry(int matches, qsizetype coverSize) {
    MatchCacheActor::Entry entry;
    for (int i = 0; i < matches; ++i) {
        const QString id = u"r"_s + QString::number(i);
        MusicLibraryFile file =
            test::libraryFile(u"/music"_s, id + u".mp3"_s, u"Song "_s + id, u"Mira Vale"_s);
        file.artworkData = fixtures::artworkBytes(coverSize, i);
        entry.requestIds.insert(id);
        entry.matches.append(SongMatch(test::request(id, file.title, file.artist, i), {file}));
    }
    return entry;
}

QString matchCacheFolder() {
    return files::applicationFolderPath() + u"/MatchCache"_s;
}

void writeEventFile(const QString& eventId, const MatchCacheActor::Entry& entry) {
    QDir().mkpath(matchCacheFolder());
    files::writeFileAtomically(
        matchCacheFolder() + u'/' + eventId + u".json"_s,
        MatchCacheActor::encodeCacheFile(eventId, entry, QDateTime::currentDateTimeUtc()));
}

// The matches' ids and their candidates' paths (their covers may no longer read once the
// file is cut).
QStringList namesOf(const QList<SongMatch>& matches) {
    QStringList names;
    for (const SongMatch& match : matches) {
        names.append(match.id);
        for (const MusicLibraryFile& candidate : match.potentialMatches)
            names.append(candidate.filePath);
    }
    return names;
}

QStringList pathsOf(const QList<MusicLibraryFile>& files) {
    QStringList paths;
    for (const MusicLibraryFile& file : files)
        paths.append(file.filePath);
    return paths;
}

// An event's file of about 80 MB cut while it is read.
void readMatchCacheFilesCutWhileRead() {
    const MatchCacheActor::Entry written = coveredEntry(400, 150'000);
    readWhileCut(
        matchCacheFolder() + u"/CUT001.json"_s, namesOf(written.matches),
        [&] { writeEventFile(u"CUT001"_s, written); },
        [] {
            MatchCacheActor::Damage damage = MatchCacheActor::Damage::none;
            const std::optional<MatchCacheActor::Entry> read =
                MatchCacheActor(matchCacheFolder()).readCacheFile(u"CUT001"_s, &damage);
            return Reading{read ? namesOf(read->matches) : QStringList(),
                           damage == MatchCacheActor::Damage::movedAside};
        });
}

// An event read whole, its file then cut short: its covers read as none, and the event
// written again holds its matches without them.
void showMatchCacheCoversAfterTheCut() {
    const MatchCacheActor::Entry written = coveredEntry(20, 150'000);
    writeEventFile(u"CUT002"_s, written);
    std::optional<MatchCacheActor::Entry> read;
    {
        MatchCacheActor store(matchCacheFolder());
        read = QCoro::waitFor(store.cachedEntry(u"CUT002"_s));
        if (!read || read->matches.size() != 20) {
            tell(u"the event did not read"_s);
            return;
        }
        ::truncate(QFile::encodeName(matchCacheFolder() + u"/CUT002.json"_s).constData(), 0);
        const std::optional<ArtworkData>& cover = read->matches.last().potentialMatches[0].artworkData;
        if (!cover || cover->bytes()) {
            tell(u"a cover of the cut file still reads"_s);
            return;
        }
        QCoro::waitFor(store.storeMatches(u"CUT002"_s, read->requestIds, read->matches));
        QCoro::waitFor(store.waitForPendingWrites());
    }
    const std::optional<MatchCacheActor::Entry> again =
        MatchCacheActor(matchCacheFolder()).readCacheFile(u"CUT002"_s);
    if (!again || again->matches.size() != 20 || again->matches.last().potentialMatches[0].artworkData) {
        tell(u"the event was not written again without its covers"_s);
        return;
    }
    tell(u"no cover, written again without it"_s);
}

// ---- The library cache ----------------------------------------------------------------------

QString libraryCachePath() {
    return files::applicationFolderPath() + u"/MusicLibraryCache.json"_s;
}

// A library of `count` files with covers of `coverSize` bytes, different for every one.
MusicLibraryCache coveredLibrary(int count, qsizetype coverSize) {
    MusicLibraryCache library{u"/music"_s, QDateTime::currentDateTimeUtc(), count, {}};
    for (int i = 0; i < count; ++i) {
        MusicLibraryFile file =
            test::libraryFile(u"/music"_s, u"%1.mp3"_s.arg(i), u"Song %1"_s.arg(i), u"Vale"_s);
        file.artworkData = fixtures::artworkBytes(coverSize, i);
        library.files.append(file);
    }
    return library;
}

// The library's cache file, as a scan writes it.
void writeLibraryCache(const MusicLibraryCache& library) {
    QDir().mkpath(files::applicationFolderPath());
    files::writeFileAtomically(libraryCachePath(), encodeMusicLibraryCache(library).value_or(QByteArray()));
}

// The scanner a start makes, once it has read its cache file.
struct StartedLibrary {
    settings::UserDefaults defaults{settings::UserDefaults::standardFilePath()};
    UserPreferences preferences{defaults, QDir::homePath()};
    MusicLibraryScanner scanner{preferences, defaults, files::applicationFolderPath()};

    StartedLibrary() {
        scanner.setScanCompletedHandler([]() -> QCoro::Task<void> { co_return; });
        QCoro::waitFor(scanner.whenCacheLoaded());
    }
};

// A library cache of about 130 MB cut while a start reads it.
void readLibraryCachesCutWhileRead() {
    const MusicLibraryCache written = coveredLibrary(1000, 100'000);
    readWhileCut(
        libraryCachePath(), pathsOf(written.files), [&] { writeLibraryCache(written); },
        [] {
            const StartedLibrary started;
            const std::shared_ptr<const MusicLibraryCache> read = started.scanner.cache();
            return Reading{read ? pathsOf(read->files) : QStringList(),
                           copiesMovedAside(libraryCachePath()) > 0};
        });
}

// A library read whole, its cache file then cut short: its covers read as none.
void showLibraryCoversAfterTheCut() {
    writeLibraryCache(coveredLibrary(50, 100'000));
    const StartedLibrary started;
    const std::shared_ptr<const MusicLibraryCache> read = started.scanner.cache();
    if (!read || read->files.size() != 50 || !read->files.last().artworkData ||
        !read->files.last().artworkData->bytes()) {
        tell(u"the library did not read"_s);
        return;
    }
    ::truncate(QFile::encodeName(libraryCachePath()).constData(), 0);
    tell(read->files.last().artworkData->bytes() ? u"a cover of the cut file still reads"_s : u"no cover"_s);
}

// ---- Files that are none of the program's ---------------------------------------------------

enum class Stand { pipe, deviceLink, sparse };

const char* nameOf(Stand stand) {
    switch (stand) {
    case Stand::pipe:
        return "a pipe";
    case Stand::deviceLink:
        return "a link to /dev/zero";
    case Stand::sparse:
        return "a sparse file of 2 GB";
    }
    return "";
}

// Puts something that is none of the program's files at `path`.
bool plant(const QString& path, Stand stand) {
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    switch (stand) {
    case Stand::pipe:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Stand::deviceLink:
        return ::symlink("/dev/zero", native.constData()) == 0;
    case Stand::sparse: {
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool grown = descriptor >= 0 && ::ftruncate(descriptor, qint64(2) << 30) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        return grown;
    }
    }
    return false;
}

// The settings file: moved aside, and the settings are written anew in its place.
QString startWithSettings(Stand stand) {
    const QString path = settings::UserDefaults::standardFilePath();
    if (!plant(path, stand))
        return u"could not be planted"_s;
    {
        settings::UserDefaults defaults(path);
        if (defaults.contains(u"MacAppDeviceId"_s) || copiesMovedAside(path) != 1)
            return u"not moved aside"_s;
        defaults.setString(u"MacAppDeviceId"_s, u"device-1"_s);
        defaults.waitForPendingWrites();
    }
    const settings::UserDefaults again(path);
    return again.string(u"MacAppDeviceId"_s) == u"device-1"_s ? u"moved aside, going on"_s
                                                              : u"moved aside, not written anew"_s;
}

// The library cache: moved aside, no library, and a scan makes a new one.
QString startWithLibraryCache(Stand stand) {
    if (!plant(libraryCachePath(), stand))
        return u"could not be planted"_s;
    const QString music = QDir::homePath() + u"/Music"_s;
    QDir().mkpath(music);
    fixtures::writeTaggedAudio(
        QFile::encodeName(music + u"/Song.mp3"_s), fixtures::AudioKind::mp3,
        {u"Golden Hour"_s, u"Mira Vale"_s, std::nullopt, fixtures::artworkBytes(2048)});
    settings::UserDefaults(settings::UserDefaults::standardFilePath())
        .setStringArray(u"music_directories"_s, {music});
    StartedLibrary started;
    if (started.scanner.cache() || copiesMovedAside(libraryCachePath()) != 1)
        return u"not moved aside"_s;
    // A damaged cache file is rebuilt by a scan of the DJ's folders, on its own.
    test::waitUntil([&] { return !started.scanner.isScanning(); }, std::chrono::seconds(20));
    if (!started.scanner.cache() || started.scanner.cache()->files.size() != 1)
        return u"moved aside, not scanned anew"_s;
    const MusicLibraryCacheReading saved = readMusicLibraryCacheFile(libraryCachePath());
    return saved.cache && !saved.damaged ? u"moved aside, going on"_s
                                         : u"moved aside, scanned anew, not saved: "_s + saved.fault;
}

// One event's match-cache file: moved aside, the other events read, and the event is written
// anew in its place.
QString startWithMatchCacheFile(Stand stand) {
    const MatchCacheActor::Entry good = coveredEntry(3, 1000);
    writeEventFile(u"GOOD01"_s, good);
    const QString path = matchCacheFolder() + u"/BAD001.json"_s;
    if (!plant(path, stand))
        return u"could not be planted"_s;
    {
        MatchCacheActor store(matchCacheFolder());
        const std::optional<MatchCacheActor::Entry> other = QCoro::waitFor(store.cachedEntry(u"GOOD01"_s));
        if (!other || other->matches != good.matches)
            return u"the other event did not read"_s;
        if (QCoro::waitFor(store.cachedEntry(u"BAD001"_s)) || copiesMovedAside(path) != 1)
            return u"not moved aside"_s;
        QCoro::waitFor(store.storeMatches(u"BAD001"_s, good.requestIds, good.matches));
        QCoro::waitFor(store.waitForPendingWrites());
    }
    const std::optional<MatchCacheActor::Entry> again =
        QCoro::waitFor(MatchCacheActor(matchCacheFolder()).cachedEntry(u"BAD001"_s));
    return again && again->matches == good.matches ? u"moved aside, going on"_s
                                                   : u"moved aside, not written anew"_s;
}

} // namespace

// A match-cache file or the library cache cut short by another program (a backup copied over
// it in place) while it is read, or after: the reading fails as a damaged file's does (moved
// aside, what was read kept), a cover that can no longer be read is no cover, and the program
// goes on.
TEST(KeptFilesDeathTest, ACacheFileCutShortWhileOrAfterItIsReadStopsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void (*run)();
        const char* told;
    } cases[] = {
        {"a match-cache file cut while it is read", readMatchCacheFilesCutWhileRead,
         "every reading read whole or kept what it read"},
        {"a match-cache file cut after it was read", showMatchCacheCoversAfterTheCut,
         "no cover, written again without it"},
        {"the library cache cut while it is read", readLibraryCachesCutWhileRead,
         "every reading read whole or kept what it read"},
        {"the library cache cut after it was read", showLibraryCoversAfterTheCut, "no cover"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                boundTheProcess(120, qint64(3) << 30);
                c.run();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), c.told)
            << c.name;
    }
}

// Each file the program reads at start replaced by a pipe, a link to a device or a huge sparse
// file: the start neither waits for it nor reads it, the file is moved aside as a damaged one,
// and the program goes on and writes the file anew.
TEST(KeptFilesDeathTest, AStartFileThatIsNoRegularFileOrFarTooLargeIsMovedAside) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        QString (*start)(Stand);
    } files[] = {
        {"the settings file", startWithSettings},
        {"the library cache", startWithLibraryCache},
        {"a match-cache file", startWithMatchCacheFile},
    };
    for (const auto& file : files) {
        for (const Stand stand : {Stand::pipe, Stand::deviceLink, Stand::sparse}) {
            EXPECT_EXIT(
                {
                    // A few seconds' work each; far less memory than the sparse file holds.
                    boundTheProcess(30, qint64(3) << 29);
                    tell(file.start(stand));
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(0), "moved aside, going on")
                << file.name << " as " << nameOf(stand);
        }
    }
}
