// Library benchmarks on a generated library (100 000 files by default, a third with 50–300 KB
// of artwork), each against its limit: the first scan against a bare TagLib loop on the same
// threads and against writing a file of the cache's size; the start-up load of that cache;
// the rescan of the unchanged library; the matcher against a straightforward reference.
// Besides time: the event loop's longest block, the memory and the audio files opened.
//
// Run: library_bench. Each case runs in a process of its own (so one case's memory never
// counts for the next); what a case found is kept in the bench folder for the cases after it
// and for the summary. library_bench --benchmark_filter=^Name/ runs one case alone.
// VELMOR_BENCH_DIR (default /tmp/velmor-bench) holds the library and the cache (tens of GB at
// 100 000 files); VELMOR_BENCH_FILES sets the size.
#include "BenchLibrary.h"
#include "MatcherReference.h"
#include "ReferenceTagLoop.h"
#include "bench/support/BenchFolder.h"
#include "bench/support/BenchProbes.h"
#include "library/AudioFileWalk.h"
#include "library/MusicLibraryScanner.h"
#include "library/SongMatcher.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Unset, zero, negative or unparsable values all give 100,000, since qEnvironmentVariableIntValue
// yields 0 when it cannot parse the value.
int libraryFiles() {
    const int set = qEnvironmentVariableIntValue("VELMOR_BENCH_FILES");
    return set > 0 ? set : 100'000;
}

// Named by size, so libraries of different sizes sit side by side, each with its own completion
// marker.
const QString folder = bench::benchFolder() + u"/library-"_s + QString::number(libraryFiles());
const QString home = bench::benchFolder() + u"/home"_s;
const QString appFolder = home + u"/app"_s;
const QString cachePath = appFolder + u"/MusicLibraryCache.json"_s;
// One core is left for the main thread, with at least one reader: eight ideal threads give 7.
const int threads = std::max(1, QThread::idealThreadCount() - 1);

// What a scan case measured.
struct ScanFigures {
    double seconds = 0, cpu = 0, diskRead = 0, diskWritten = 0, block = 0, peakAnon = 0, peakTotal = 0;
    // -1 marks a count that was never measured; it survives the round trip through the figures
    // file.
    long opened = -1, differing = -1;
};

// What the cases found, for the summary and for the cases after them.
struct Figures {
    // Filled in each child process by the folder walk; it is not saved with the figures.
    QByteArrayList paths;
    // Its digests cross processes through the digests file, not the JSON figures.
    bench::ReferenceRead reference;
    double tagLoop = 0, tagLoopCpu = 0, writeFile = 0;
    ScanFigures first, rescan;
    double startupReady = 0, startupBlock = 0, startupLoopBlock = 0;
    double startupAnon = 0, startupPeakAnon = 0, startupPeakTotal = 0;
    long startupDiffering = -1;
    double cacheMB = 0;
    double matcher = 0, matcherReference = 0;
    int matcherIdentical = -1;
} figures;

const QString statePath =
    bench::benchFolder() + u"/figures-"_s + QString::number(libraryFiles()) + u".json"_s;
const QString digestsPath =
    bench::benchFolder() + u"/digests-"_s + QString::number(libraryFiles()) + u".bin"_s;

// Every field that must cross processes is listed here once, and both loading and saving expand
// this list. A field added to Figures but not here is lost between cases.
#define VELMOR_BENCH_FIGURES(X)                                                                              \
    X(tagLoop)                                                                                               \
    X(tagLoopCpu)                                                                                            \
    X(first.cpu)                                                                                             \
    X(rescan.cpu)                                                                                            \
    X(writeFile)                                                                                             \
    X(first.seconds)                                                                                         \
    X(first.block)                                                                                           \
    X(first.peakAnon)                                                                                        \
    X(first.peakTotal)                                                                                       \
    X(first.opened) X(first.differing) X(rescan.seconds) X(rescan.block) X(rescan.peakAnon)                  \
        X(rescan.peakTotal) X(rescan.opened) X(rescan.differing) X(startupReady) X(startupBlock)             \
            X(startupLoopBlock) X(startupAnon) X(startupPeakAnon) X(startupPeakTotal) X(startupDiffering)    \
                X(cacheMB) X(matcher) X(matcherReference) X(matcherIdentical)

// Keys missing from the file leave their defaults. Integers come back from JSON doubles through
// the field's own type, so counts stay exact.
void loadFigures() {
    QFile file(statePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
#define VELMOR_READ(name)                                                                                    \
    if (state.contains(QStringLiteral(#name)))                                                               \
        figures.name = static_cast<decltype(figures.name)>(state.value(QStringLiteral(#name)).toDouble());
        VELMOR_BENCH_FIGURES(VELMOR_READ)
#undef VELMOR_READ
    }
    QFile digests(digestsPath);
    if (digests.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = digests.readAll();
        // The digest count is the byte size divided by the width of size_t, so a trailing partial
        // digest is dropped. For example, 800,000 bytes make 100,000 eight-byte digests.
        figures.reference.digests.resize(static_cast<std::size_t>(bytes.size()) / sizeof(size_t));
        std::memcpy(figures.reference.digests.data(), bytes.constData(),
                    figures.reference.digests.size() * sizeof(size_t));
    }
}

// Writes every listed field, not only those this process measured. main loads the figures before
// running a case, so earlier cases' values are written back unchanged.
void saveFigures() {
    QJsonObject state;
#define VELMOR_WRITE(name) state.insert(QStringLiteral(#name), static_cast<double>(figures.name));
    VELMOR_BENCH_FIGURES(VELMOR_WRITE)
#undef VELMOR_WRITE
    QFile file(statePath);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(state).toJson());
}

// The raw in-memory digests, in the machine's own size_t width and byte order, read back by
// loadFigures.
void saveDigests() {
    QFile digests(digestsPath);
    if (digests.open(QIODevice::WriteOnly))
        digests.write(reinterpret_cast<const char*>(figures.reference.digests.data()),
                      static_cast<qint64>(figures.reference.digests.size() * sizeof(size_t)));
}

QByteArray artworkOf(const MusicLibraryFile& file) {
    return file.artworkData ? file.artworkData->bytes().value_or(QByteArray()) : QByteArray();
}

// One digest per record, in the cache's order. Records without artwork data get a
// default-constructed view.
std::vector<size_t> digestsOf(const MusicLibraryCache& cache) {
    std::vector<size_t> digests;
    digests.reserve(static_cast<std::size_t>(cache.files.size()));
    for (const MusicLibraryFile& file : cache.files) {
        const QByteArray artwork = artworkOf(file);
        digests.push_back(
            bench::recordDigest(file, file.artworkData ? QByteArrayView(artwork) : QByteArrayView()));
    }
    return digests;
}

// The comparison is by position, so the cache must list records in the reference's order.
// Different lengths count as the larger size, e.g. 100,000 against 99,990 gives 100,000, as if
// every record differed.
long differing(const std::vector<size_t>& a, const std::vector<size_t>& b) {
    if (a.size() != b.size())
        return static_cast<long>(std::max(a.size(), b.size()));
    long count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

void settle() {
    // Lets the inotify reader drain and the system finish releasing what the case freed.
    QThread::msleep(200);
}

// The scanner and what it needs, on the benchmark's own defaults and folders.
struct Library {
    // The benchmark's own defaults file under the bench home. The constructor points
    // music_directories at the generated library before the preferences are built from it.
    settings::UserDefaults defaults{home + u"/defaults.json"_s};
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;

    Library() {
        defaults.setStringArray(u"music_directories"_s, {folder});
        preferences = std::make_unique<UserPreferences>(defaults, home);
    }
    void create() {
        // Kept apart from the constructor so BM_Startup can time the scanner's construction on its
        // own.
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, defaults, appFolder);
        scanner->setReadThreadCount(threads);
    }
    // Runs the event loop until the scanner has read its cache file.
    void waitForLoad() {
        QEventLoop loop;
        QTimer poll;
        // Polled every millisecond, since only isLoadingCache tells when the load is done. The
        // check before exec skips the loop when nothing is loading.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!scanner->isLoadingCache())
                loop.quit();
        });
        poll.start(1);
        if (scanner->isLoadingCache())
            loop.exec();
    }
    // A scan of the library folder with everything the scan cases watch.
    void measureScan(ScanFigures& measured) {
        // The probes start before the timer and are read after settle(), so opens and memory
        // include what the scan released late.
        bench::OpenCounter opens(QFile::encodeName(folder));
        bench::MemoryWatch memory;
        bench::MainThreadWatch watch;
        const bench::CpuWatch cpu;
        QElapsedTimer timer;
        timer.start();
        scan();
        measured.seconds = timer.nsecsElapsed() / 1e9;
        measured.cpu = cpu.seconds();
        measured.diskRead = cpu.storageReadMB();
        measured.diskWritten = cpu.storageWrittenMB();
        measured.block = watch.longestBlockMs();
        std::fprintf(stderr,
                     "longest block %.1f ms, ending %.2f s into the scan of %.2f s; %ld major faults\n",
                     measured.block, watch.longestBlockAt(), measured.seconds, watch.majorFaults());
        settle();
        measured.opened = opens.opened();
        measured.peakAnon = memory.peakAnonMB();
        measured.peakTotal = memory.peakTotalMB();
        // Compared against the reference loop's digests. If BM_TagLoop has not run, those are
        // empty and every record counts as differing.
        measured.differing = differing(digestsOf(*scanner->cache()), figures.reference.digests);
    }
    // A scan with its log lines (one per artwork) sent to /dev/null.
    void scan() {
        // Flushed first so output already buffered still reaches the real stdout. Only descriptor
        // 1 is redirected; stderr, where measureScan prints its block line, is untouched.
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
        QCoro::waitFor(scanner->scanLibrary(folder));
        // Flushed again before restoring, so the scan's buffered log lines go to /dev/null and not
        // to the terminal.
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
};

void BM_TagLoop(benchmark::State& state) {
    for (auto _ : state) {
        const bench::CpuWatch cpu;
        QElapsedTimer timer;
        timer.start();
        // The reference loop's digests become the yardstick of every later case and are saved at
        // once for the processes that run them.
        figures.reference = bench::referenceTagLoop(figures.paths, threads);
        figures.tagLoop = timer.nsecsElapsed() / 1e9;
        figures.tagLoopCpu = cpu.seconds();
        state.counters["disk_read_MB"] = cpu.storageReadMB();
        saveDigests();
        // The cases run with manual time, so the reported time is exactly the measured wall time.
        state.SetIterationTime(figures.tagLoop);
    }
    state.counters["threads"] = threads;
    state.counters["cpu_s"] = figures.tagLoopCpu;
    state.counters["files"] = static_cast<double>(figures.paths.size());
    state.counters["artwork_MB"] = static_cast<double>(figures.reference.artworkBytes) / 1048576.0;
}

void reportScan(benchmark::State& state, const ScanFigures& measured) {
    state.SetIterationTime(measured.seconds);
    state.counters["threads"] = threads;
    state.counters["cpu_s"] = measured.cpu;
    state.counters["disk_read_MB"] = measured.diskRead;
    state.counters["disk_written_MB"] = measured.diskWritten;
    state.counters["block_ms"] = measured.block;
    state.counters["peak_anon_MB"] = measured.peakAnon;
    state.counters["peak_rss_MB"] = measured.peakTotal;
    state.counters["opened"] = static_cast<double>(measured.opened);
    state.counters["records_differing"] = static_cast<double>(measured.differing);
}

void BM_FirstScan(benchmark::State& state) {
    for (auto _ : state) {
        // Without a cache file the scanner starts empty, so every audio file is read.
        QFile::remove(cachePath);
        Library library;
        library.create();
        library.waitForLoad(); // no cache file: nothing to load
        library.measureScan(figures.first);
        reportScan(state, figures.first);
    }
    // The size of the cache file this scan wrote; BM_WriteFile writes that many bytes and the
    // summary prints it.
    figures.cacheMB = static_cast<double>(QFileInfo(cachePath).size()) / 1048576.0;
}

void BM_WriteFile(benchmark::State& state) {
    // The size of the cache left by BM_FirstScan; if there is no cache file it is 0 and nothing is
    // written.
    const qint64 size = QFileInfo(cachePath).size();
    const QString path = appFolder + u"/reference-write.bin"_s;
    QByteArray chunk(1 << 20, 'x');
    // A letter at every 97th byte, so the chunk is not a single repeated byte.
    for (int i = 0; i < chunk.size(); i += 97)
        chunk[i] = static_cast<char>('A' + i % 26);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        for (qint64 written = 0; written < size;) {
            // Whole 1 MiB pieces, then the remainder: a 2.5 MiB cache is written as 1, 1 and 0.5
            // MiB. Short writes advance by what was written; an error or a zero-byte write ends
            // the loop.
            const auto piece = static_cast<size_t>(std::min<qint64>(chunk.size(), size - written));
            const ssize_t done = ::write(fd, chunk.constData(), piece);
            if (done <= 0)
                break;
            written += done;
        }
        ::close(fd);
        figures.writeFile = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(figures.writeFile);
    }
    QFile::remove(path);
    state.counters["MB"] = static_cast<double>(size) / 1048576.0;
}

void BM_Startup(benchmark::State& state) {
    // VELMOR_BENCH_COLD=1: the cache file is read from the disk, as after the machine started.
    if (qEnvironmentVariableIntValue("VELMOR_BENCH_COLD") == 1)
        bench::evictFromPageCache(cachePath);
    for (auto _ : state) {
        // Taken before the Library exists, so library_anon_MB counts everything the scanner keeps
        // after loading.
        const double anonBefore = bench::MemoryWatch::anonMB();
        Library library;
        bench::MemoryWatch memory;
        bench::MainThreadWatch watch;
        QElapsedTimer timer;
        timer.start();
        library.create();
        // In milliseconds, the time the scanner's construction holds the caller; startupReady
        // below is in seconds.
        figures.startupBlock = timer.nsecsElapsed() / 1e6;
        library.waitForLoad();
        figures.startupReady = timer.nsecsElapsed() / 1e9;
        figures.startupLoopBlock = watch.longestBlockMs();
        std::fprintf(stderr, "longest block %.1f ms, ending %.2f s into the start-up; %ld major faults\n",
                     watch.longestBlockMs(), watch.longestBlockAt(), watch.majorFaults());
        settle();
        figures.startupAnon = bench::MemoryWatch::anonMB() - anonBefore;
        figures.startupPeakAnon = memory.peakAnonMB();
        figures.startupPeakTotal = memory.peakTotalMB();
        state.SetIterationTime(figures.startupReady);
        // The library read back is the one the reference loop read from the audio files.
        if (library.scanner->cache())
            figures.startupDiffering =
                differing(digestsOf(*library.scanner->cache()), figures.reference.digests);
    }
    state.counters["constructor_ms"] = figures.startupBlock;
    // Reports the larger of the constructor's time and the longest event-loop block seen during
    // the load.
    state.counters["block_ms"] = std::max(figures.startupBlock, figures.startupLoopBlock);
    state.counters["library_anon_MB"] = figures.startupAnon;
    state.counters["peak_anon_MB"] = figures.startupPeakAnon;
    state.counters["peak_rss_MB"] = figures.startupPeakTotal;
    state.counters["records_differing"] = static_cast<double>(figures.startupDiffering);
}

void BM_Rescan(benchmark::State& state) {
    // Loads the cache BM_FirstScan left, then scans the unchanged folder; the summary sets this
    // against writing a file of the cache's size.
    for (auto _ : state) {
        Library library;
        library.create();
        library.waitForLoad();
        library.measureScan(figures.rescan);
        reportScan(state, figures.rescan);
    }
}

void BM_Matcher(benchmark::State& state) {
    const int files = libraryFiles();
    // Synthetic records only: no file is read, so this case does not depend on the generated
    // library being on disk.
    MusicLibraryCache cache{u"/music"_s, QDateTime::currentDateTimeUtc(), files, {}};
    for (int i = 0; i < files; ++i)
        cache.files.append(bench::syntheticFile(i));
    struct Request {
        QString title, artist;
        bool cleanOnly;
    };
    std::vector<Request> requests;
    // A fixed seed makes the 200 requests the same in every run. r % 3 gives an exact copy, a typo
    // or a random phrase; every fourth request asks for clean matches only.
    QRandomGenerator random(11);
    for (int r = 0; r < 200; ++r) {
        const MusicLibraryFile& source = cache.files.at(random.bounded(files));
        QString title = source.title;
        QString artist = source.artist;
        if (r % 3 == 1)
            title = title.left(title.size() - 1) + u"s"_s; // a typo
        if (r % 3 == 2) {
            title = bench::phrase(random, 1, 4);
            artist = bench::phrase(random, 1, 2);
        }
        requests.push_back({title, artist, r % 4 == 0});
    }
    // Built once, outside the timed loop, so only the lookups are measured.
    const matching::MatchIndex index(cache);
    std::vector<QList<MusicLibraryFile>> results;
    for (auto _ : state) {
        // Cleared every iteration, so the comparison below uses the last iteration's results.
        results.clear();
        QElapsedTimer timer;
        timer.start();
        for (const Request& request : requests)
            results.push_back(index.findMatches(cache, request.title, request.artist, 10, request.cleanOnly));
        figures.matcher = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(figures.matcher);
    }
    // The reference is run once and timed on its own; a request counts as identical only when both
    // result lists are equal element for element.
    QElapsedTimer timer;
    timer.start();
    int identical = 0;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const auto expected = bench::referenceFindMatches(cache, requests[r].title, requests[r].artist, 10,
                                                          requests[r].cleanOnly);
        identical += expected == results[r] ? 1 : 0;
    }
    figures.matcherReference = timer.nsecsElapsed() / 1e9;
    figures.matcherIdentical = identical;
    state.counters["identical"] = identical;
    state.counters["reference_s"] = figures.matcherReference;
}

void printSummary() {
    // The first scan is set against the slower of the two limits, and the rescan against writing
    // the file alone. Cases that did not run keep zero figures, and their lines are skipped.
    const double limit = std::max(figures.tagLoop, figures.writeFile);
    std::printf("\n%d files, %d read threads, cache file %.0f MB\n", libraryFiles(), threads,
                figures.cacheMB);
    std::printf("limits: TagLib loop %.2f s (%.1f s of CPU), writing a file of the cache's size %.2f s\n",
                figures.tagLoop, figures.tagLoopCpu, figures.writeFile);
    const auto scanLine = [](const char* name, const ScanFigures& scan, double against,
                             const char* limitName) {
        if (scan.seconds > 0)
            std::printf(
                "%s: %.2f s = %.2fx %s; peak anon %.0f MB, rss %.0f MB; longest block %.1f ms; %ld audio "
                "files opened; %ld records differ from the loop's\n",
                name, scan.seconds, scan.seconds / against, limitName, scan.peakAnon, scan.peakTotal,
                scan.block, scan.opened, scan.differing);
    };
    scanLine("first scan", figures.first, limit, "the slower limit");
    if (figures.startupReady > 0)
        std::printf(
            "start-up: constructor %.1f ms, library ready after %.2f s, longest block %.1f ms; library "
            "anon %.0f MB; peak anon %.0f MB, rss %.0f MB; %ld records differ from the loop's\n",
            figures.startupBlock, figures.startupReady,
            std::max(figures.startupBlock, figures.startupLoopBlock), figures.startupAnon,
            figures.startupPeakAnon, figures.startupPeakTotal, figures.startupDiffering);
    scanLine("rescan", figures.rescan, figures.writeFile, "writing the file");
    if (figures.matcher > 0)
        std::printf(
            "matcher: 200 requests x %d files, limit 10: %.3f s; reference %.2f s; identical %d/200\n",
            libraryFiles(), figures.matcher, figures.matcherReference, figures.matcherIdentical);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Read from the application, which copied the arguments when it was built;
    // benchmark::Initialize then edits argc and argv.
    const QStringList arguments = app.arguments().mid(1);
    benchmark::Initialize(&argc, argv);
    QDir().mkpath(appFolder);
    // Runs in the parent and in every child; the completion marker makes the children's calls
    // return at once.
    bench::generateLibrary(folder, libraryFiles());
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"TagLoop", &BM_TagLoop}, {"FirstScan", &BM_FirstScan}, {"WriteFile", &BM_WriteFile},
        {"Startup", &BM_Startup}, {"Rescan", &BM_Rescan},       {"Matcher", &BM_Matcher}};
    // Without arguments this process only coordinates: each case runs in a child filtered to it,
    // in the listed order, and the summary is printed from what the children saved.
    if (arguments.isEmpty()) {
        // Every case in a fresh process of its own, in order.
        QFile::remove(statePath);
        for (const auto& [name, function] : cases) {
            // Flushed so this process's output comes before the child's.
            std::fflush(stdout);
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {u"--benchmark_filter=^"_s + QString::fromLatin1(name) + u'/'});
        }
        loadFigures();
        printSummary();
        return 0;
    }
    loadFigures();
    // The audio files BM_TagLoop reads; the scanner finds its files on its own.
    const std::optional<AudioFileWalk> walk = walkAudioFiles(
        QFile::encodeName(folder), {u"mp3"_s, u"m4a"_s, u"wav"_s, u"aiff"_s, u"aif"_s, u"flac"_s, u"alac"_s});
    figures.paths = walk->files;
    // Every case is registered in each child, and the filter picks one. With one iteration and
    // manual time, the reported time is what the case passes to SetIterationTime.
    for (const auto& [name, function] : cases)
        benchmark::RegisterBenchmark(name, function)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Saves what this child measured, along with the figures it loaded, for the cases after it and
    // for the parent's summary.
    saveFigures();
    return 0;
}
