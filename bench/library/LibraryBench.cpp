// Library benchmarks: the scan of a generated 20 000-file library against a bare TagLib
// loop (with the event loop's longest block and the peak memory), the cache file's save and
// load, and the matcher against a straightforward reference. Run: library_bench [folder].
#include "AudioFixtures.h"
#include "MatcherReference.h"
#include "library/AudioFileWalk.h"
#include "library/MusicLibraryCacheWriter.h"
#include "library/MusicLibraryScanner.h"
#include "library/SongMatcher.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"
#include "platform/tags/AudioMetadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <qcoro/qcorotask.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

constexpr int libraryFiles = 20000;

long procStatus(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key) + 1)) / 1024; // MB
    }
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

const QStringList vocabulary = [] {
    QStringList words;
    const char* syllables[] = {"ka", "lo", "mi",   "ra",   "ve",   "to",    "su",   "na", "el",
                               "do", "ri", "an",   "qu",   "zy",   "bo",    "te",   "li", "mo",
                               "sa", "ne", "gold", "hour", "love", "night", "fire", "sky"};
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        QString word;
        const int parts = 1 + random.bounded(3);
        for (int p = 0; p < parts; ++p)
            word += QString::fromLatin1(syllables[random.bounded(26)]);
        words.append(word);
    }
    return words;
}();

QString phrase(QRandomGenerator& random, int minWords, int maxWords) {
    QStringList parts;
    const int count = minWords + random.bounded(maxWords - minWords + 1);
    for (int i = 0; i < count; ++i) {
        QString word = vocabulary.at(random.bounded(vocabulary.size()));
        word[0] = word[0].toUpper();
        parts.append(word);
    }
    return parts.join(u' ');
}

QString artistName(int index) {
    QRandomGenerator random(static_cast<quint32>(index * 7919 + 1));
    return phrase(random, 1, 3);
}

QString titleFor(int index) {
    QRandomGenerator random(static_cast<quint32>(index * 104729 + 3));
    QString title = phrase(random, 1, 4);
    if (index % 17 == 0)
        title += u" (Radio Edit)"_s;
    if (index % 23 == 0)
        title += u" (Explicit)"_s;
    return title;
}

void generateLibrary(const QString& folder) {
    const QString marker = folder + u"/.complete"_s;
    if (QFile::exists(marker))
        return;
    std::printf("Generating %d files in %s ...\n", libraryFiles, qPrintable(folder));
    QElapsedTimer timer;
    timer.start();
    const int threads = 8;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &folder] {
            const char* extensions[] = {"mp3", "flac", "m4a", "wav"};
            for (int i = t; i < libraryFiles; i += threads) {
                const QString sub = folder + QString::asprintf("/Crate %03d", i / 200);
                QDir().mkpath(sub);
                const auto kind = static_cast<fixtures::AudioKind>(
                    i % 4 == 0 ? 0 : (i % 4 == 1 ? 2 : (i % 4 == 2 ? 3 : 1))); // mp3, flac, m4a, wav
                fixtures::Tags tags{
                    titleFor(i), artistName(i % 2500), u"Album "_s + QString::number(i % 700), {}};
                if (i % 3 == 0)
                    tags.artwork = fixtures::artworkBytes(50 * 1024 + (i * 7919) % (250 * 1024), i);
                const QString path = sub + QString::asprintf("/%05d Träck.%s", i, extensions[i % 4]);
                fixtures::writeTaggedAudio(QFile::encodeName(path), kind, tags, 1.0);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    QFile(marker).open(QIODevice::WriteOnly);
    std::printf("Generated in %.1f s\n", timer.elapsed() / 1000.0);
}

// The event loop's longest gap between 2 ms ticks, minus the tick.
struct LoopWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    LoopWatch() {
        timer.setInterval(2);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    double worstMs() const { return worst / 1e6 - 2.0; }
};

void benchScan(const QString& folder, QTemporaryDir& home) {
    const std::optional<AudioFileWalk> walk = walkAudioFiles(
        QFile::encodeName(folder), {u"mp3"_s, u"m4a"_s, u"wav"_s, u"aiff"_s, u"aif"_s, u"flac"_s, u"alac"_s});
    const auto count = walk->files.size();

    // Our limit: one thread opening each file with TagLib and reading the same fields.
    QElapsedTimer timer;
    timer.start();
    qint64 artworkBytes = 0;
    for (const QByteArray& path : walk->files) {
        const tags::AudioMetadata metadata = tags::readAudioMetadata(path);
        for (const tags::MetadataItem& item : metadata.items)
            artworkBytes += item.dataValue ? item.dataValue->size() : 0;
    }
    const double bareSeconds = timer.elapsed() / 1000.0;
    std::printf("bare TagLib loop: %lld files in %.2f s = %.0f files/s (artwork %.0f MB)\n",
                static_cast<long long>(count), bareSeconds, count / bareSeconds, artworkBytes / 1048576.0);

    // The same loop keeping what it read, as a scan keeps its library: holding a gigabyte of
    // artwork costs the fresh memory's page faults, which no reader avoids.
    timer.restart();
    std::vector<tags::AudioMetadata> kept;
    kept.reserve(walk->files.size());
    for (const QByteArray& path : walk->files)
        kept.push_back(tags::readAudioMetadata(path));
    const double keepingSeconds = timer.elapsed() / 1000.0;
    kept = {};
    std::printf("bare TagLib loop keeping what it read: %.2f s = %.0f files/s\n", keepingSeconds,
                count / keepingSeconds);

    settings::UserDefaults defaults(home.filePath(u"defaults.json"_s));
    defaults.setStringArray(u"music_directories"_s, {});
    UserPreferences preferences(defaults, home.path());
    for (int threads : {1, QThread::idealThreadCount() - 1}) {
        MusicLibraryScanner scanner(preferences, defaults, home.filePath(u"app"_s));
        scanner.setReadThreadCount(threads);
        std::fflush(stdout);
        // The scan's own log lines (artwork per file) go to /dev/null for the measurement.
        const int saved = dup(1);
        std::freopen("/dev/null", "w", stdout);
        resetPeak();
        const long rssBefore = procStatus("VmRSS:");
        LoopWatch watch;
        timer.restart();
        QCoro::waitFor(scanner.scanLibrary(folder));
        const double seconds = timer.elapsed() / 1000.0;
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::printf(
            "scanLibrary (%d read threads): %lld files in %.2f s = %.0f files/s, %.2fx the bare loop's time; "
            "event loop max block %.1f ms; peak RSS %ld MB (before %ld MB)\n",
            threads, static_cast<long long>(scanner.cache()->files.size()), seconds,
            scanner.cache()->files.size() / seconds, seconds / bareSeconds, watch.worstMs(),
            procStatus("VmHWM:"), rssBefore);
    }
}

void benchCacheFile(QTemporaryDir& home) {
    const QString path = home.filePath(u"app/MusicLibraryCache.json"_s);
    resetPeak();
    long before = procStatus("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    // What the scanner does when it is created.
    const std::optional<MusicLibraryCache> cache = readMusicLibraryCacheFile(path);
    const double loadSeconds = timer.elapsed() / 1000.0;
    std::printf("cache load: %.0f MB file, %lld files, %.2f s, peak RSS +%ld MB\n",
                QFileInfo(path).size() / 1048576.0, static_cast<long long>(cache ? cache->files.size() : -1),
                loadSeconds, procStatus("VmHWM:") - before);
    resetPeak();
    before = procStatus("VmRSS:");
    timer.restart();
    // What the scanner does with a library it has not written while reading (on a worker
    // there): the whole cache through the scan's writer.
    MusicLibraryCacheFileWriter writer(home.filePath(u"app/copy.json"_s));
    for (const MusicLibraryFile& file : cache->files)
        writer.append(file);
    writer.finish(cache->libraryPath, cache->lastScanned, cache->totalFiles);
    std::printf("cache save: %.2f s, peak RSS +%ld MB\n", timer.elapsed() / 1000.0,
                procStatus("VmHWM:") - before);
}

MusicLibraryFile syntheticFile(int index) {
    MusicLibraryFile file;
    file.filePath = QString::asprintf("/music/Crate %03d/%05d.mp3", index / 200, index);
    file.id = MusicLibraryFile::makeId(file.filePath);
    file.fileName = QString::asprintf("%05d %s.mp3", index, qPrintable(titleFor(index)));
    file.title = titleFor(index);
    file.artist = artistName(index % 5000);
    if (index % 5 == 0)
        file.album = u"Album "_s + QString::number(index % 900);
    return file;
}

void benchMatcher() {
    MusicLibraryCache cache{u"/music"_s, QDateTime::currentDateTimeUtc(), 50000, {}};
    for (int i = 0; i < 50000; ++i)
        cache.files.append(syntheticFile(i));
    cache.totalFiles = cache.files.size();
    struct Request {
        QString title, artist;
        bool cleanOnly;
    };
    std::vector<Request> requests;
    QRandomGenerator random(11);
    for (int r = 0; r < 200; ++r) {
        const MusicLibraryFile& source = cache.files.at(random.bounded(50000));
        QString title = source.title;
        QString artist = source.artist;
        if (r % 3 == 1)
            title = title.left(title.size() - 1) + u"s"_s; // a typo
        if (r % 3 == 2) {
            title = phrase(random, 1, 4);
            artist = phrase(random, 1, 2);
        }
        requests.push_back({title, artist, r % 4 == 0});
    }

    QElapsedTimer timer;
    timer.start();
    matching::MatchIndex index(cache);
    const double buildSeconds = timer.elapsed() / 1000.0;
    timer.restart();
    std::vector<QList<MusicLibraryFile>> results;
    for (const Request& request : requests)
        results.push_back(index.findMatches(cache, request.title, request.artist, 10, request.cleanOnly));
    const double fastSeconds = timer.elapsed() / 1000.0;

    timer.restart();
    int identical = 0;
    qsizetype found = 0;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const auto expected = bench::referenceFindMatches(cache, requests[r].title, requests[r].artist, 10,
                                                          requests[r].cleanOnly);
        identical += expected == results[r] ? 1 : 0;
        found += expected.size();
    }
    const double referenceSeconds = timer.elapsed() / 1000.0;
    std::printf(
        "matcher: 200 requests x 50000 files, limit 10: %.3f s (+ %.3f s index build once per library); "
        "reference %.2f s; ratio %.0fx; identical results %d/200 (%lld candidates)\n",
        fastSeconds, buildSeconds, referenceSeconds, referenceSeconds / fastSeconds, identical,
        static_cast<long long>(found));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + u"/velmor-bench-library-20000"_s;
    const bool matcherOnly = argc > 2 && QByteArray(argv[2]) == "matcher";
    if (!matcherOnly) {
        generateLibrary(folder);
        QTemporaryDir home;
        benchScan(folder, home);
        benchCacheFile(home);
    }
    benchMatcher();
    return 0;
}
