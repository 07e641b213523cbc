// The live queue at a busy event: an event of 200 requests over a library of 1 000 files (a
// third with 50–300 KB of artwork, each request with one to five candidates) is open in the
// real workspace screen while guests write 20 times a second for a minute (four in five a
// vote on a random request, one in five a new request replacing the lowest) and the DJ picks
// a file or skips a request every three seconds, by the rows' own buttons. Measures how
// long each write takes to reach the list (its rank and score as written), the main thread's
// longest block, how far behind the list is when the writes end and how long until it equals
// the database, the match cache's writes, the program's CPU, and the time from opening the
// event to its first rows.
//
// Needs the test stack's Firestore emulator; bench/workspace/live-queue.sh starts it and runs
// this, and with a commit beside it, prints the same figures of that commit's code.
//   live_queue_bench [--seconds 60] [--rate 20] [--requests 200] [--files 1000]
//                    [--hand 3 (seconds between the DJ's clicks; 0: none)]
//                    [--out figures.json] [--baseline figures.json]
// The figures go to the error stream, the program's diagnostics to the output.
// The guests are a second process (this program with --writer), so their work is not
// counted as the program's.

#include "backend/FirestoreService.h"
#include "bench/support/BenchProbes.h"
#include "bench/support/Spin.h"
#include "bench/workspace/DJHand.h"
#include "bench/workspace/GuestWriter.h"
#include "bench/workspace/LiveQueueFigures.h"
#include "bench/workspace/LiveQueueLibrary.h"
#include "bench/workspace/ShownQueue.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/DevStack.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/QtAudioFilePanel.h"
#include "workspace/QtExportSavePanel.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/UserDefaultsActor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::bench;
namespace stack = velmor::test::devstack;

namespace {

struct Options {
    double seconds = 60;
    double rate = 20;
    int requests = 200;
    int files = 1000;
    double handSeconds = 3;
    QString out;
    QString baseline;
};

Options parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == u"--seconds"_s)
            options.seconds = value.toDouble();
        else if (name == u"--rate"_s)
            options.rate = value.toDouble();
        else if (name == u"--requests"_s)
            options.requests = value.toInt();
        else if (name == u"--files"_s)
            options.files = value.toInt();
        else if (name == u"--hand"_s)
            options.handSeconds = value.toDouble();
        else if (name == u"--out"_s)
            options.out = value;
        else if (name == u"--baseline"_s)
            options.baseline = value;
    }
    return options;
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "live_queue_bench: %s\n", what);
    std::exit(1);
}

// The guests' process: runs the plan and writes every state it left.
int runWriter(const QString& planPath, const QString& outPath) {
    QFile planFile(planPath);
    if (!planFile.open(QIODevice::ReadOnly))
        return 1;
    const WriterPlan plan = writerPlanFromJson(QJsonDocument::fromJson(planFile.readAll()).object());
    const QList<WrittenState> states = runGuests(plan);
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(encodeStates(states));
    return states.size() == static_cast<qsizetype>(plan.seconds * plan.writesPerSecond) + 1 ? 0 : 2;
}

// The program's side: the library, the services and the workspace screen in a window.
class LiveQueue {
public:
    explicit LiveQueue(const Options& options) : options_(options) {
        // A home of its own: nothing of the user's is read or written.
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, QFile::encodeName(home_.path()));
        const QString music = home_.path() + u"/Music"_s;
        appFolder_ = home_.path() + u"/app"_s;
        QDir().mkpath(appFolder_);
        library_ = makeLiveQueueLibrary(music, options.files);
        if (!writeLibraryCache(library_, music, appFolder_ + u"/MusicLibraryCache.json"_s))
            fail("the library cache could not be written");
        defaults_ = std::make_unique<settings::UserDefaults>(home_.path() + u"/defaults.json"_s);
        preferences_ = std::make_unique<UserPreferences>(*defaults_, home_.path());
        scanner_ = std::make_unique<MusicLibraryScanner>(*preferences_, *defaults_, appFolder_);
        QCoro::waitFor(scanner_->whenCacheLoaded());
        if (!scanner_->cache())
            fail("the library cache did not load");
        savedChoices_ = std::make_unique<UserDefaultsActor>(*defaults_);

        plan_.host = stack::firestoreHost();
        plan_.projectId = stack::freshProjectId().toLower();
        plan_.eventId = u"LIVE01"_s;
        plan_.seconds = options.seconds;
        plan_.writesPerSecond = options.rate;
        plan_.songs = library_.songs;
        plan_.requests = seedRequests(library_.songs, options.requests);
        seed();

        firestore::ClientSettings settings;
        settings.projectId = plan_.projectId.toStdString();
        settings.endpoint = plan_.host.toStdString();
        settings.useTls = false;
        settings.tokenSource = [](firestore::TokenCallback callback) { callback(std::string("owner")); };
        settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
        service_ = std::make_unique<FirestoreService>(std::make_shared<firestore::Client>(settings), nullptr,
                                                      [] { return u"bench"_s; });
        window_.resize(1200, 800);
        new QVBoxLayout(&window_);
        window_.layout()->setContentsMargins(0, 0, 0, 0);
        window_.show();
    }

    ~LiveQueue() { closeEvent(); }

    const WriterPlan& plan() const { return plan_; }
    QString matchCacheFolder() const { return appFolder_ + u"/MatchCache"_s; }
    EventDetailView* view() const { return view_.get(); }

    // Opens the event's workspace on a match cache that has not read its folder yet, as at the
    // first opening of a run.
    void openEvent() {
        closeEvent();
        matchCache_ = std::make_unique<MatchCacheActor>(matchCacheFolder());
        EventDetailViewModel::Collaborators collaborators{.scanner = *scanner_,
                                                          .matchCache = *matchCache_,
                                                          .savedChoices = *savedChoices_,
                                                          .filePanel = filePanel_,
                                                          .service = service_.get()};
        auto viewModel = EventDetailViewModel::create(
            Event{plan_.eventId, u"Busy Night"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt},
            std::move(collaborators));
        EventDetailViewEnvironment environment{.deleteEvent = [](const Event&) {},
                                               .joinPageBaseAddress = u"https://join.velmor.test"_s,
                                               .savePanel = savePanel_,
                                               .network = &network_};
        view_ = std::make_unique<EventDetailView>(viewModel->event(), viewModel, std::move(environment));
        window_.layout()->addWidget(view_.get());
        view_->show();
    }

    void closeEvent() {
        if (!view_)
            return;
        std::weak_ptr<EventDetailViewModel> viewModel = view_->viewModel();
        view_.reset();
        // The listener winds down, then the store's writes end.
        spinUntil([&] { return viewModel.expired(); }, std::chrono::seconds(10));
        QCoro::waitFor(matchCache_->waitForPendingWrites());
    }

    bool showsAllMatched() const {
        const auto& viewModel = *view_->viewModel();
        return viewModel.songMatches().size() == options_.requests && !viewModel.isMatching();
    }

private:
    void seed() {
        EmulatorDocuments documents(plan_.host, plan_.projectId);
        QJsonArray writes{QJsonObject{
            {u"update"_s,
             QJsonObject{
                 {u"name"_s, documents.documentName(u"events/"_s + plan_.eventId)},
                 {u"fields"_s, QJsonObject{{u"name"_s, QJsonObject{{u"stringValue"_s, u"Busy Night"_s}}},
                                           {u"hostId"_s, QJsonObject{{u"stringValue"_s, u"bench"_s}}}}}}}}};
        for (const GuestRequest& request : plan_.requests)
            writes.append(
                QJsonObject{{u"update"_s, documents.requestDocument(plan_.eventId, request, plan_.songs)}});
        if (!documents.commit(writes))
            fail("the event could not be seeded");
    }

    Options options_;
    QTemporaryDir home_;
    QString appFolder_;
    LiveQueueLibrary library_;
    WriterPlan plan_;
    std::unique_ptr<settings::UserDefaults> defaults_;
    std::unique_ptr<UserPreferences> preferences_;
    std::unique_ptr<MusicLibraryScanner> scanner_;
    std::unique_ptr<UserDefaultsActor> savedChoices_;
    std::unique_ptr<FirestoreService> service_;
    std::unique_ptr<MatchCacheActor> matchCache_;
    QtAudioFilePanel filePanel_; // never opened
    QtExportSavePanel savePanel_;
    QNetworkAccessManager network_;
    QWidget window_;
    std::unique_ptr<EventDetailView> view_;
};

int runProgram(const Options& options) {
    LiveQueue queue(options);
    // A first opening matches every request and stores the event's match cache; the timed
    // opening finds it on disk, as the DJ's next opening would.
    queue.openEvent();
    if (!spinUntil([&] { return queue.showsAllMatched(); }, std::chrono::seconds(120)))
        fail("the first opening did not match every request");
    queue.closeEvent();

    LiveQueueFigures figures;
    const qint64 openedAt = steadyNs();
    queue.openEvent();
    // Where the opening's time goes: the first list from the database, its matches from the
    // match cache, the rows.
    qint64 listAt = 0;
    qint64 matchesAt = 0;
    if (!spinUntil(
            [&] {
                const EventDetailViewModel& viewModel = *queue.view()->viewModel();
                if (!listAt && !viewModel.requests().isEmpty())
                    listAt = steadyNs();
                if (!matchesAt && !viewModel.songMatches().isEmpty())
                    matchesAt = steadyNs();
                return showsFirstRows(*queue.view()->requestList());
            },
            std::chrono::seconds(30)))
        fail("the event's rows never showed");
    figures.openToFirstRowsMs = (steadyNs() - openedAt) / 1e6;
    std::printf("opening: first list after %.0f ms, its matches after %.0f ms, first rows after %.0f ms\n",
                (listAt - openedAt) / 1e6, (matchesAt - openedAt) / 1e6, figures.openToFirstRowsMs);
    const QueueState seeded = queueOf(queue.plan().requests);
    if (!spinUntil([&] { return shownQueue(*queue.view()->requestList()) == seeded; },
                   std::chrono::seconds(60)))
        fail("the opened event never showed the seeded queue");

    QTemporaryDir exchange;
    const QString planPath = exchange.path() + u"/plan.json"_s;
    const QString statesPath = exchange.path() + u"/states.txt"_s;
    {
        QFile planFile(planPath);
        planFile.open(QIODevice::WriteOnly);
        planFile.write(QJsonDocument(toJson(queue.plan())).toJson(QJsonDocument::Compact));
    }

    // The guests' process starts first: forking this one is the bench's time, not the program's;
    // its first write comes only once it has started up.
    QProcess guests;
    guests.setProcessChannelMode(QProcess::ForwardedChannels);
    guests.start(QCoreApplication::applicationFilePath(), {u"--writer"_s, planPath, statesPath});
    ShownQueueSampler sampler(*queue.view()->requestList());
    DJHand hand(*queue.view()->requestList(),
                std::chrono::milliseconds(static_cast<qint64>(options.handSeconds * 1000)));
    MainThreadWatch mainThread;
    const qint64 watchedFrom = steadyNs();
    FileWriteCounter cacheWrites(QFile::encodeName(queue.matchCacheFolder()), ".json");
    sampler.start();
    if (options.handSeconds > 0)
        hand.start();
    const CpuWatch cpu;
    const qint64 writingFrom = steadyNs();
    QEventLoop waiting;
    QObject::connect(&guests, &QProcess::finished, &waiting, &QEventLoop::quit);
    waiting.exec();
    hand.stop();
    const double writingSeconds = (steadyNs() - writingFrom) / 1e9;
    const double programCpu = cpu.seconds() - sampler.ownCpuSeconds();
    if (guests.exitCode() != 0)
        fail("the guests' writes did not all go through");
    // Read beside the event loop: the bench's own work must not count as the program's block.
    std::future<QList<WrittenState>> reading = std::async(std::launch::async, [statesPath] {
        QFile statesFile(statesPath);
        statesFile.open(QIODevice::ReadOnly);
        return decodeStates(statesFile.readAll());
    });
    spinUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(60));
    const QList<WrittenState> states = reading.get();

    // Until the list equals the database, or long enough to say it never does.
    spinUntil([&] { return shownQueue(*queue.view()->requestList()) == states.last().queue; },
              std::chrono::seconds(60));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    sampler.stop();

    measureLatencies(states, sampler.samples(), figures);
    figures.longestBlockMs = mainThread.longestBlockMs();
    // For a profile taken beside the run (perf record -k CLOCK_MONOTONIC): when it ended.
    std::printf("longest block: %.1f ms, ended at %.6f s of the steady clock\n", figures.longestBlockMs,
                (watchedFrom + static_cast<qint64>(mainThread.longestBlockAt() * 1e9)) / 1e9);
    figures.cpuPercent = 100.0 * programCpu / writingSeconds;
    figures.djPicks = hand.picks();
    figures.djSkips = hand.skips();
    queue.closeEvent(); // the writes the workspace still owed
    figures.matchCacheWrites = cacheWrites.written();
    figures.matchCacheMB = cacheWrites.writtenMB();
    figures.matchCacheWritesPerSecond = static_cast<double>(figures.matchCacheWrites) / writingSeconds;

    std::optional<LiveQueueFigures> baseline;
    if (!options.baseline.isEmpty()) {
        QFile file(options.baseline);
        if (file.open(QIODevice::ReadOnly))
            baseline = liveQueueFiguresFromJson(QJsonDocument::fromJson(file.readAll()).object());
    }
    if (!options.out.isEmpty()) {
        QFile file(options.out);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(toJson(figures)).toJson());
    }
    // On the error stream: the program's own diagnostics fill the output.
    std::fprintf(stderr, "%d requests, %d library files, %.0f writes/s for %.0f s\n", options.requests,
                 options.files, options.rate, options.seconds);
    printFigures(stderr, figures, baseline);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own messages join the program's diagnostics, away from the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        std::fprintf(stdout, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == u"--writer"_s)
        return runWriter(arguments[2], arguments[3]);
    return runProgram(parseOptions(arguments));
}
