// Chart aggregation over 100 events of 200 requests each, against the emulator: one
// aggregation is 100 requests reads (16 in flight at a time) plus the grouping of 20,000
// requests; and the DJ's own chart from the creation of its stream to its first array.

#include "backend/FirestoreService.h"
#include "platform/async/MainThread.h"
#include "tests/support/DevStack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

using namespace velmor;

namespace {

constexpr int eventCount = 100;
constexpr int requestsPerEvent = 200;

std::shared_ptr<firestore::Client> ownerClient(const QString& projectId) {
    firestore::ClientSettings settings;
    settings.projectId = projectId.toStdString();
    settings.endpoint = test::devstack::firestoreHost().toStdString();
    settings.useTls = false;
    settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
    settings.tokenSource = [](firestore::TokenCallback callback) { callback(std::string("owner")); };
    return std::make_shared<firestore::Client>(std::move(settings));
}

// The events' owner, as the DJ's own chart asks for it.
constexpr const char* ownerUid = "bench-dj";

class OwnerSession final : public auth::UserSession {
public:
    std::optional<auth::User> currentUser() const override {
        return auth::User{QString::fromUtf8(ownerUid), false, {}};
    }
    QCoro::Task<std::optional<QString>> idToken(bool) override { co_return std::optional<QString>(); }
};

// Runs the event loop until done() holds, sleeping while nothing is queued: a busy loop would
// take a core from the emulator it measures.
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // so the time limit is looked at even when nothing arrives
    wake.start(50);
    while (!done()) {
        if (timer.elapsed() > 120'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// 100 events; each has 200 requests over 300 songs, so groups span events.
bool seed(firestore::Client& db, std::vector<QString>& ids) {
    std::vector<firestore::Write> batch;
    int pending = 0;
    bool ok = true;
    auto flush = [&] {
        ++pending;
        db.commit(std::move(batch), [&](firestore::Result<void> result) {
            ok = ok && result.ok();
            --pending;
        });
        batch.clear();
    };
    for (int e = 0; e < eventCount; ++e) {
        const std::string event = "events/B" + std::to_string(10000 + e);
        ids.push_back(QString::fromStdString(event.substr(7)));
        batch.push_back(firestore::Write::set(
            event, firestore::MapValue{{"ownerUid", ownerUid}, {"name", "Event " + std::to_string(e)}}));
        for (int r = 0; r < requestsPerEvent; ++r) {
            const int songIndex = (e * 37 + r) % 300;
            batch.push_back(firestore::Write::set(
                event + "/requests/r" + std::to_string(r),
                firestore::MapValue{
                    {"title", "Song " + std::to_string(songIndex)},
                    {"artist", (r % 2) ? "Artist" : "ARTIST"},
                    {"score", static_cast<std::int64_t>((r * 7) % 50 - 10)},
                    {"artworkURL", "https://art.example/" + std::to_string(songIndex) + ".jpg"}}));
            if (batch.size() == 500)
                flush();
        }
    }
    if (!batch.empty())
        flush();
    return pumpUntil([&] { return pending == 0; }) && ok;
}

QCoro::Task<> readOne(AsyncStream<std::vector<TopSong>>* stream, std::optional<std::vector<TopSong>>* into) {
    if (auto value = co_await stream->next())
        *into = std::move(*value);
}

// A fresh project with the seeded events; false (and the benchmark skipped) without the stack.
bool seededProject(benchmark::State& state, std::shared_ptr<firestore::Client>& db,
                   std::vector<QString>& ids) {
    db = ownerClient(test::devstack::freshProjectId());
    if (seed(*db, ids))
        return true;
    state.SkipWithError("could not seed the emulator (is the test stack up?)");
    return false;
}

// Waits for the stream's first chart; false (and the benchmark skipped) when it is not the full chart.
bool firstChart(benchmark::State& state, AsyncStream<std::vector<TopSong>>& stream) {
    std::optional<std::vector<TopSong>> chart;
    auto reader = readOne(&stream, &chart);
    if (!pumpUntil([&] { return chart.has_value(); }) || chart->size() != 100) {
        state.SkipWithError("unexpected chart");
        return false;
    }
    benchmark::DoNotOptimize(chart);
    return true;
}

void BM_AggregateTopSongs(benchmark::State& state) {
    std::shared_ptr<firestore::Client> db;
    std::vector<QString> ids;
    if (!seededProject(state, db, ids))
        return;
    for (auto _ : state) {
        std::optional<FirestoreService::TopSongsContinuation> out;
        AsyncStream<std::vector<TopSong>> stream([&](FirestoreService::TopSongsContinuation c) { out = c; });
        auto task = FirestoreService::aggregateTopSongs(ids, db, *out, [] { return true; });
        if (!firstChart(state, stream))
            return;
    }
    state.counters["requests"] =
        benchmark::Counter(eventCount * requestsPerEvent, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AggregateTopSongs)->Unit(benchmark::kMillisecond)->Iterations(5);

// The DJ's own chart as the screen sees it: from the stream's creation (its events listener
// registered) to the first chart it delivers.
void BM_FirstChartOfMyTopSongs(benchmark::State& state) {
    std::shared_ptr<firestore::Client> db;
    std::vector<QString> ids;
    if (!seededProject(state, db, ids))
        return;
    FirestoreService service(db, std::make_shared<OwnerSession>(), [] { return QStringLiteral("bench"); });
    for (auto _ : state) {
        AsyncStream<std::vector<TopSong>> stream = service.streamMyTopSongs();
        if (!firstChart(state, stream))
            return;
    }
}
BENCHMARK(BM_FirstChartOfMyTopSongs)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
