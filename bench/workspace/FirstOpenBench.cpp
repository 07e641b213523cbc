// The first opening of an event after a start, on the road the program takes: a library of
// 20 000 files loaded from its cache file, the 40 past events' match-cache files of the
// first-lookup benchmark (bench/workspace/PastEvents.h) not read yet, and the real
// workspace screen in a window. The event's list comes at once (as from the database's
// local cache), so what is timed is the program's own work: from the screen shown to the
// list taken in, to the matches handed to the workspace, and to the first rows drawn.
// The opening is the process's first reading of the folder, as in the program: its reading
// threads are new and so is the memory they fill, which a reading repeated in one process
// (the first-lookup benchmark's) finds ready. So each process opens once; first-lookup.sh
// --open starts it again for every run. Beside it, the store's bare lookup of the same files
// repeated in the same process afterwards (the first-lookup benchmark's figure), and for both
// when the store had read the whole history besides (in the background, after the rows).
// The history is in the page cache (warm), or with --cold the other events' files are not
// (as after a restart of the machine or a day of other work): the opened event's own file is,
// as one just written or opened would be.
//
// Run: first_open_bench [--runs 3] [--files 20000] [--events 40 (up to 40, or 200)] [--cold];
// --runs counts the bare lookups after the opening. VELMOR_BENCH_DIR (default
// /tmp/velmor-bench) holds the past events' files, as for the first-lookup benchmark (200
// events: 11 GB). The figures go to the error stream, the program's diagnostics to the output.
#include "bench/support/BenchFolder.h"
#include "bench/support/Spin.h"
#include "bench/workspace/LiveQueueLibrary.h"
#include "bench/workspace/PastEvents.h"
#include "bench/workspace/ShownQueue.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/async/MainThread.h"
#include "platform/settings/UserDefaults.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/QtAudioFilePanel.h"
#include "workspace/QtExportSavePanel.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/UserDefaultsActor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::bench;

namespace {

struct Options {
    int runs = 3;
    int files = 20'000;
    int events = 40;
    bool cold = false;
};

Options parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--cold"_s)
            options.cold = true;
        else if (i + 1 == arguments.size())
            break;
        else if (arguments[i] == u"--runs"_s)
            options.runs = arguments[++i].toInt();
        else if (arguments[i] == u"--files"_s)
            options.files = arguments[++i].toInt();
        else if (arguments[i] == u"--events"_s)
            options.events = arguments[++i].toInt();
    }
    return options;
}

// The history as the timed opening finds it: in the page cache, or (cold) the other events'
// files not, the opened event's own file read just before.
void prepareHistory(const PastEvents& events, const QString& eventId, bool cold) {
    if (cold)
        cool(events, eventId);
    else
        warm(events);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "first_open_bench: %s\n", what);
    std::exit(1);
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The requests of an event as its file holds them: the list the database would send. Its one
// file is read on this thread, so the opening is still the process's first reading of the folder.
std::vector<RequestItem> requestsOf(const PastEvents& events, const QString& eventId) {
    const MatchCacheActor store(events.folder);
    const std::optional<MatchCacheActor::Entry> entry = store.readCacheFile(eventId);
    if (!entry)
        fail("the event's file did not read");
    std::vector<RequestItem> requests;
    for (const SongMatch& match : entry->matches)
        requests.push_back(match.request);
    return requests;
}

struct Opening {
    double listMs = 0;
    double matchesMs = 0;
    double rowsMs = 0;
    double historyMs = 0; // the whole history read
};

// The library, the saved choices and a window, as the program holds them once started.
class Program {
public:
    explicit Program(const Options& options) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(home_.path()));
        const QString music = home_.path() + u"/Music"_s;
        const QString app = home_.path() + u"/app"_s;
        QDir().mkpath(app);
        const LiveQueueLibrary library = makeLiveQueueLibrary(music, options.files);
        if (!writeLibraryCache(library, music, app + u"/MusicLibraryCache.json"_s))
            fail("the library cache could not be written");
        defaults_ = std::make_unique<settings::UserDefaults>(home_.path() + u"/defaults.json"_s);
        preferences_ = std::make_unique<UserPreferences>(*defaults_, home_.path());
        scanner_ = std::make_unique<MusicLibraryScanner>(*preferences_, *defaults_, app);
        QCoro::waitFor(scanner_->whenCacheLoaded());
        if (!scanner_->cache())
            fail("the library cache did not load");
        savedChoices_ = std::make_unique<UserDefaultsActor>(*defaults_);
        window_.resize(1200, 800);
        new QVBoxLayout(&window_);
        window_.layout()->setContentsMargins(0, 0, 0, 0);
        window_.show();
    }

    // Opens the event on a store that has not read its folder yet, as the first opening of a
    // run does, and times it. Once a process.
    Opening open(const PastEvents& events, const QString& eventId, const std::vector<RequestItem>& requests) {
        auto store = std::make_unique<MatchCacheActor>(events.folder);
        EventDetailViewModel::Collaborators collaborators{
            .scanner = *scanner_,
            .matchCache = *store,
            .savedChoices = *savedChoices_,
            .filePanel = filePanel_,
            .service = nullptr,
            .requestStream = [requests](const QString&) {
                return EventDetailViewModel::RequestStream(
                    [requests](EventDetailViewModel::RequestStream::Continuation continuation) {
                        postToMainThread([continuation, requests] {
                            continuation.yield(LiveList<RequestItem>{requests, false});
                        });
                    });
            }};
        auto viewModel = EventDetailViewModel::create(
            Event{eventId, u"Past Night"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt},
            std::move(collaborators));
        EventDetailViewEnvironment environment{.deleteEvent = [](const Event&) {},
                                               .joinPageBaseAddress = u"https://join.velmor.test"_s,
                                               .savePanel = savePanel_,
                                               .network = nullptr};
        const qint64 openedAt = steadyNs();
        auto view = std::make_unique<EventDetailView>(viewModel->event(), viewModel, std::move(environment));
        window_.layout()->addWidget(view.get());
        view->show();
        qint64 listAt = 0;
        qint64 matchesAt = 0;
        if (!spinUntil(
                [&] {
                    if (!listAt && !viewModel->requests().isEmpty())
                        listAt = steadyNs();
                    if (!matchesAt && !viewModel->songMatches().isEmpty())
                        matchesAt = steadyNs();
                    return showsFirstRows(*view->requestList());
                },
                std::chrono::seconds(60)))
            fail("the event's rows never showed");
        const qint64 rowsAt = steadyNs();
        if (viewModel->songMatches().size() != static_cast<qsizetype>(requests.size()))
            fail("the opening did not take the cached matches");
        waitForWholeHistory(*store);
        const qint64 historyAt = steadyNs();
        std::weak_ptr<EventDetailViewModel> watched = viewModel;
        viewModel.reset();
        view.reset();
        spinUntil([&] { return watched.expired(); }, std::chrono::seconds(10));
        QCoro::waitFor(store->waitForPendingWrites());
        store.reset();
        return {(listAt - openedAt) / 1e6, (matchesAt - openedAt) / 1e6, (rowsAt - openedAt) / 1e6,
                (historyAt - openedAt) / 1e6};
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<settings::UserDefaults> defaults_;
    std::unique_ptr<UserPreferences> preferences_;
    std::unique_ptr<MusicLibraryScanner> scanner_;
    std::unique_ptr<UserDefaultsActor> savedChoices_;
    QtAudioFilePanel filePanel_; // never opened
    QtExportSavePanel savePanel_;
    QWidget window_;
};

struct BareLookup {
    double lookupMs = 0;
    double historyMs = 0; // the whole history read
};

// The store's own first lookup of the same files, nothing else: the first-lookup benchmark.
BareLookup bareLookup(const PastEvents& events, const QString& eventId) {
    MatchCacheActor store(events.folder);
    const qint64 from = steadyNs();
    const std::optional<MatchCacheActor::Entry> entry = QCoro::waitFor(store.cachedEntry(eventId));
    const qint64 to = steadyNs();
    if (!entry)
        fail("the bare lookup found nothing");
    waitForWholeHistory(store);
    return {(to - from) / 1e6, (steadyNs() - from) / 1e6};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    const std::optional<PastEvents> events = pastEvents(benchFolder(), options.events);
    if (!events)
        fail("the past events' files cannot be made");
    const QString eventId = events->opened;
    const std::vector<RequestItem> requests = requestsOf(*events, eventId);
    Program program(options);
    prepareHistory(*events, eventId, options.cold);
    const Opening opening = program.open(*events, eventId, requests);
    std::vector<double> bare;
    std::vector<double> bareHistory;
    for (int run = 0; run < options.runs; ++run) {
        spinUntil([] { return false; }, std::chrono::milliseconds(300));
        prepareHistory(*events, eventId, options.cold);
        const BareLookup lookup = bareLookup(*events, eventId);
        bare.push_back(lookup.lookupMs);
        bareHistory.push_back(lookup.historyMs);
    }
    std::fprintf(stderr,
                 "first open of an event, %d files in the library, %d past events (%.0f MB), %s history:\n"
                 "  opening: list taken in     %7.0f ms\n"
                 "           matches handed    %7.0f ms\n"
                 "           first rows drawn  %7.0f ms\n"
                 "           history all read  %7.0f ms\n"
                 "  bare lookup after it       %7.0f ms (median of %d)\n"
                 "           history all read  %7.0f ms\n",
                 options.files, options.events, events->megabytes, options.cold ? "cold" : "warm",
                 opening.listMs, opening.matchesMs, opening.rowsMs, opening.historyMs,
                 bare.empty() ? 0.0 : median(bare), options.runs,
                 bareHistory.empty() ? 0.0 : median(bareHistory));
    return 0;
}
