// From a request written to the database emulator to its match in the workspace's queue,
// against a library of 50 000 files: the write, the snapshot delivery, the view model's
// incremental matching (the matcher over the whole library) and the publication.

#include "backend/FirestoreService.h"
#include "bench/support/Phrases.h"
#include "bench/support/Spin.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/QtAudioFilePanel.h"
#include "workspace/UserDefaultsActor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velmor;
using velmor::bench::phrase;
using velmor::bench::spinUntil;
namespace stack = velmor::test::devstack;

namespace {

constexpr int libraryFiles = 50'000;

QList<MusicLibraryFile> generateLibrary(const QString& folder) {
    QRandomGenerator random(2026);
    QList<MusicLibraryFile> files;
    files.reserve(libraryFiles);
    for (int i = 0; i < libraryFiles; ++i) {
        MusicLibraryFile file;
        file.artist = phrase(random, 2) + u' ' + QString::number(i % 2000);
        file.title = phrase(random, 3);
        file.fileName = file.artist + u" - "_s + file.title + u".mp3"_s;
        file.filePath = folder + u"/"_s + file.artist + u"/"_s + file.fileName;
        file.id = MusicLibraryFile::makeId(file.filePath);
        file.duration = 180.0 + i % 120;
        file.fileSize = 5'000'000 + i;
        file.lastModified = QDateTime::currentDateTimeUtc();
        files.append(std::move(file));
    }
    return files;
}

const QList<QPair<QByteArray, QByteArray>> asOwner{{"Authorization", "Bearer owner"}};

// Members are destroyed in reverse order. The view model goes before the service, caches and
// scanner it was given, and the temporary folder is removed last.
struct Workspace {
    QTemporaryDir dir;
    std::unique_ptr<settings::UserDefaults> defaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;
    std::unique_ptr<MatchCacheActor> matchCache;
    std::unique_ptr<UserDefaultsActor> savedChoices;
    std::unique_ptr<FirestoreService> service;
    QtAudioFilePanel filePanel; // never opened
    std::shared_ptr<EventDetailViewModel> viewModel;
    QList<MusicLibraryFile> files;
    QString projectId;
    QString eventId = u"BENCH1"_s;
    int written = 0;

    Workspace() {
        const QString app = dir.path() + u"/app"_s;
        QDir().mkpath(app);
        files = generateLibrary(dir.path() + u"/music"_s);
        // A ready-made scanner cache lets the 50 000 files load at start-up without a scan.
        // whenCacheLoaded then waits until they are in.
        QFile cacheFile(app + u"/MusicLibraryCache.json"_s);
        cacheFile.open(QIODevice::WriteOnly);
        cacheFile.write(*encodeMusicLibraryCache(MusicLibraryCache{
            dir.path() + u"/music"_s, QDateTime::currentDateTimeUtc(), files.size(), files}));
        cacheFile.close();
        defaults = std::make_unique<settings::UserDefaults>(dir.path() + u"/defaults.json"_s);
        preferences = std::make_unique<UserPreferences>(*defaults, dir.path());
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, app);
        QCoro::waitFor(scanner->whenCacheLoaded());
        matchCache = std::make_unique<MatchCacheActor>(app + u"/MatchCache"_s);
        savedChoices = std::make_unique<UserDefaultsActor>(*defaults);

        // A new project for each run keeps requests from earlier runs out of the queue.
        projectId = stack::freshProjectId().toLower();
        firestore::ClientSettings settings;
        settings.projectId = projectId.toStdString();
        settings.endpoint = stack::firestoreHost().toStdString();
        settings.useTls = false;
        // The token is always "owner", the same identity the `asOwner` header gives the direct
        // HTTP writes.
        settings.tokenSource = [](firestore::TokenCallback callback) { callback(std::string("owner")); };
        // Client callbacks are posted to the main thread, so they are handled there while the
        // bench is spinning.
        settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
        service = std::make_unique<FirestoreService>(std::make_shared<firestore::Client>(settings), nullptr,
                                                     [] { return u"bench"_s; });

        EventDetailViewModel::Collaborators collaborators{.scanner = *scanner,
                                                          .matchCache = *matchCache,
                                                          .savedChoices = *savedChoices,
                                                          .filePanel = filePanel,
                                                          .service = service.get()};
        viewModel = EventDetailViewModel::create(
            Event{eventId, u"Bench"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt}, collaborators);
        viewModel->startListening();
        // The first (empty) list stores an entry, so every later request is an incremental match.
        spinUntil([&] { return false; }, std::chrono::milliseconds(500));
    }

    // Writes one request naming a library song and waits until its match is in the queue.
    bool writeAndAwaitMatch() {
        // Successive writes step through the library: 0, 7919, 15838, …, and write 7 wraps to
        // 5433.
        const MusicLibraryFile& song = files.at((written * 7919) % files.size());
        // `written++` makes the first request "req0". The score below reads `written` after the
        // increment, so req0 scores 1 and later requests score higher.
        const QString requestId = u"req%1"_s.arg(written++);
        const auto integer = [](qint64 value) {
            return QJsonObject{{u"integerValue"_s, QString::number(value)}};
        };
        // These are Firestore REST typed values. integerValue is sent as a string, as that format
        // expects.
        const QJsonObject fields{
            {u"title"_s, QJsonObject{{u"stringValue"_s, song.title}}},
            {u"artist"_s, QJsonObject{{u"stringValue"_s, song.artist}}},
            {u"createdAt"_s, QJsonObject{{u"timestampValue"_s, u"2025-06-14T21:05:09Z"_s}}},
            {u"likeCount"_s, integer(0)},
            {u"dislikeCount"_s, integer(0)},
            {u"score"_s, integer(written)}};
        const QUrl url(u"http://"_s + stack::firestoreHost() + u"/v1/projects/"_s + projectId +
                       u"/databases/(default)/documents/events/"_s + eventId + u"/requests/"_s + requestId);
        // A PATCH to a document path creates the request document, in the same way a guest's write
        // would.
        const auto response =
            test::httpCall("PATCH", url, QJsonDocument(QJsonObject{{u"fields"_s, fields}}).toJson(), asOwner);
        if (response.status != 200)
            return false;
        // Only the expected library file counts. A request matched to any other file keeps the
        // wait going until the 30 s timeout, and the write then counts as a failure.
        return spinUntil(
            [&] {
                const auto& matches = viewModel->songMatches();
                return std::any_of(matches.begin(), matches.end(), [&](const SongMatch& match) {
                    return match.id == requestId && match.selectedFile &&
                           match.selectedFile->filePath == song.filePath;
                });
            },
            std::chrono::seconds(30));
    }
};

// The benchmark functions receive only their State, so they reach the shared workspace through
// this pointer, which main sets.
Workspace* workspace = nullptr;

// Manual time records only the span from the write to the match being shown. The first failure
// stops the run with an error.
void BM_RequestWrittenToMatchShown(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!workspace->writeAndAwaitMatch()) {
            state.SkipWithError("the request's match did not appear");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["library"] = libraryFiles;
    // Each iteration adds one request, so this reports how long the queue had grown by the end of
    // the run.
    state.counters["queue"] = static_cast<double>(workspace->viewModel->songMatches().size());
}
// A fixed count of 40 makes each run grow the queue by the same number of requests.
BENCHMARK(BM_RequestWrittenToMatchShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The matcher alone for one request against the same library, for comparison.
void BM_FindMatchesOneRequest(benchmark::State& state) {
    RequestItem request;
    // The request copies an existing file's title and artist, so the matcher always has an exact
    // match to find.
    request.title = workspace->files.at(123).title;
    request.artist = workspace->files.at(123).artist;
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace->scanner->findMatches(request, 10, false));
}
BENCHMARK(BM_FindMatchesOneRequest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Initialize removes the benchmark's own flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    // Building the workspace here keeps its setup (the library, the cache load and the listener)
    // out of every timed iteration.
    Workspace bench;
    workspace = &bench;
    benchmark::RunSpecifiedBenchmarks();
    // Listening stops before shutdown, and `bench` is destroyed before `app` at the end of main.
    bench.viewModel->stopListening();
    benchmark::Shutdown();
    return 0;
}
