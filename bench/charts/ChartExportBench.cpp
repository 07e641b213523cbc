// The chart export matches a 100-song chart against a 50,000-file library (limit 5): how long
// until the list is ready, how long the main thread is held meanwhile (the longest gap between
// the ticks of a 1 ms timer), and whether every song got exactly the matcher's own answer.
// Against the matching of the same chart song by song on the main thread.

#include "charts/ChartSavePanel.h"
#include "charts/TopSongsExportViewModel.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

constexpr int libraryFiles = 50000;
constexpr int chartSongs = 100;

// Names built from syllables, so titles and artists share letters the way real ones do.
QString syllableName(QRandomGenerator& random, int words) {
    static const char* const syllables[] = {"ka", "lo",  "mi", "ra", "ven", "tor", "sa",  "ne", "bel", "do",
                                            "fi", "gra", "hu", "jo", "lu",  "mar", "nic", "pe", "qui", "sto"};
    QStringList parts;
    for (int w = 0; w < words; ++w) {
        QString word;
        const int count = 1 + random.bounded(3);
        for (int s = 0; s < count; ++s)
            word += QString::fromLatin1(syllables[random.bounded(20)]);
        word[0] = word[0].toUpper();
        parts << word;
    }
    return parts.join(u' ');
}

struct Library {
    QTemporaryDir folder;
    std::unique_ptr<settings::UserDefaults> defaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;
    QList<TopSong> chart;
};

std::unique_ptr<Library> makeLibrary() {
    auto library = std::make_unique<Library>();
    QRandomGenerator random(2024);
    QStringList artists;
    for (int a = 0; a < 5000; ++a)
        artists << syllableName(random, 1 + random.bounded(2));
    MusicLibraryCache cache{u"/music"_s, QDateTime::currentDateTimeUtc(), libraryFiles, {}};
    for (int i = 0; i < libraryFiles; ++i) {
        MusicLibraryFile file;
        file.title = syllableName(random, 1 + random.bounded(4));
        if (i % 19 == 0)
            file.title += u" (Radio Edit)"_s;
        file.artist = artists.at(random.bounded(artists.size()));
        file.filePath = u"/music/%1/%2.mp3"_s.arg(file.artist, file.title);
        file.fileName = file.title + u".mp3"_s;
        file.id = MusicLibraryFile::makeId(file.filePath);
        file.duration = 120 + random.bounded(240);
        file.lastModified = QDateTime::currentDateTimeUtc();
        cache.files.append(file);
    }
    // A chart as guests make it: songs of the library, songs with a typo, songs it does not hold.
    for (int s = 0; s < chartSongs; ++s) {
        const MusicLibraryFile& source = cache.files.at(random.bounded(libraryFiles));
        QString title = source.title;
        QString artist = source.artist;
        if (s % 3 == 1)
            title = title.left(title.size() - 1);
        if (s % 5 == 4) {
            title = syllableName(random, 2);
            artist = syllableName(random, 1);
        }
        library->chart.append(TopSong{title, artist, 100 - s, 3, std::nullopt});
    }
    const QString app = library->folder.filePath(u"app"_s);
    QDir().mkpath(app);
    QFile out(app + u"/MusicLibraryCache.json"_s);
    if (!out.open(QIODevice::WriteOnly) || !writeMusicLibraryCache(cache, out))
        return nullptr;
    out.close();
    library->defaults =
        std::make_unique<settings::UserDefaults>(library->folder.filePath(u"defaults.json"_s));
    library->preferences = std::make_unique<UserPreferences>(*library->defaults, library->folder.path());
    library->scanner = std::make_unique<MusicLibraryScanner>(*library->preferences, *library->defaults, app);
    QCoro::waitFor(library->scanner->whenCacheLoaded());
    library->scanner->matchIndex(); // the index of a library read at start-up, built once
    return library;
}

Library& library() {
    static std::unique_ptr<Library> shared = makeLibrary();
    return *shared;
}

class NoPanel final : public ChartSavePanel {
public:
    void open(const QString&, ExportFormat, Completion) override {}
};

void BM_ChartExportMatching(benchmark::State& state) {
    Library& lib = library();
    if (!lib.scanner || !lib.scanner->cache()) {
        state.SkipWithError("no library");
        return;
    }
    qint64 longestStall = 0;
    int identical = 0;
    for (auto _ : state) {
        TopSongsExportViewModel model(lib.chart, *lib.scanner, std::make_shared<NoPanel>());
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
        ticks.start();
        sinceTick.start();
        auto task = model.loadMatches();
        while (model.isLoadingMatches() || model.songMatches().size() != chartSongs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        stall = std::max(stall, sinceTick.elapsed());
        ticks.stop();
        longestStall = std::max(longestStall, stall);
        state.PauseTiming();
        identical = 0;
        for (qsizetype s = 0; s < chartSongs; ++s) {
            const RequestItem request = TopSongsExportViewModel::matcherRequest(lib.chart[s]);
            identical +=
                model.songMatches()[s].potentialMatches == lib.scanner->findMatches(request, 5, false);
        }
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_stall_ms"] = static_cast<double>(longestStall);
    state.counters["identical_songs"] = identical;
}
BENCHMARK(BM_ChartExportMatching)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same chart matched song by song on the main thread, in one stretch.
void BM_ChartMatchingOnTheMainThread(benchmark::State& state) {
    Library& lib = library();
    if (!lib.scanner || !lib.scanner->cache()) {
        state.SkipWithError("no library");
        return;
    }
    for (auto _ : state) {
        for (const TopSong& song : lib.chart)
            benchmark::DoNotOptimize(
                lib.scanner->findMatches(TopSongsExportViewModel::matcherRequest(song), 5, false));
    }
}
BENCHMARK(BM_ChartMatchingOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
