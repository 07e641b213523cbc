// The first lookup of a run, which reads the event's own match-cache file before it answers
// and every other past event's after it, in the background: over 1, 10 and 40 files of
// 40–70 MB (bench/workspace/PastEvents.h) from a warm disk cache, and over 40 and 200 with the
// other events' files out of it (cold; the looked-up one's own file in it, as one just opened
// would be). Gives the time per MB of the history besides the time, the time until the whole
// history is read (all_read_ms), the CPU time of the whole process (every thread) and what was
// read from the storage during the lookup (0 when the cache was warm), and the most memory the
// lookup and the reading of the history took on top of what the process held before it.
//
// Run: first_lookup_bench [benchmark options]. VELMOR_BENCH_DIR (default /tmp/velmor-bench)
// holds the files (2.2 GB, and 11 GB for the 200), made on the first run and kept for the
// next; remove its past-events-* by hand when done. first-lookup.sh runs it beside another
// commit's code. Only the store's public operations are used, so it builds on older code as
// well (where the first lookup reads every file before it answers).
#include "bench/support/BenchFolder.h"
#include "bench/support/BenchProbes.h"
#include "bench/workspace/PastEvents.h"
#include "workspace/MatchCacheActor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// The store's diagnostics (a line per file) kept out of the figures.
class QuietOutput {
public:
    QuietOutput() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_ = -1;
};

void BM_FirstLookup(benchmark::State& state) {
    const std::optional<bench::PastEvents> events =
        bench::pastEvents(bench::benchFolder(), static_cast<int>(state.range(0)));
    if (!events) {
        state.SkipWithError("the past events' files cannot be made");
        return;
    }
    const bool cold = state.range(1) != 0;
    const QString eventId = events->opened;
    if (!cold)
        bench::warm(*events);
    double seconds = 0;
    double allReadSeconds = 0;
    double cpuSeconds = 0;
    double storageMB = 0;
    double heldMB = 0;
    for (auto _ : state) {
        if (cold)
            bench::cool(*events, eventId);
        auto store = std::make_unique<MatchCacheActor>(events->folder);
        const double anonBefore = bench::MemoryWatch::anonMB();
        const bench::MemoryWatch memory;
        const bench::CpuWatch cpu;
        QElapsedTimer timer;
        timer.start();
        std::optional<MatchCacheActor::Entry> entry;
        {
            const QuietOutput quiet;
            entry = QCoro::waitFor(store->cachedEntry(eventId));
        }
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const double lookupCpuSeconds = cpu.seconds();
        const double lookupStorageMB = cpu.storageReadMB();
        {
            const QuietOutput quiet;
            bench::waitForWholeHistory(*store);
        }
        allReadSeconds += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        cpuSeconds += lookupCpuSeconds;
        storageMB += lookupStorageMB;
        heldMB = std::max(heldMB, memory.peakAnonMB() - anonBefore);
        if (!entry || entry->matches.size() != bench::pastEventRequests) {
            state.SkipWithError("the lookup did not find the event's matches");
            return;
        }
        entry.reset();
        store.reset();
        // The files are closed on a thread of their own when released here: let
        // that end before the next lookup.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["MB"] = events->megabytes;
    state.counters["ms_per_MB"] = seconds * 1000 / runs / events->megabytes;
    state.counters["all_read_ms"] = allReadSeconds * 1000 / runs;
    state.counters["cpu_s"] = cpuSeconds / runs;
    state.counters["storage_MB"] = storageMB / runs;
    state.counters["peak_anon_MB"] = heldMB;
}
BENCHMARK(BM_FirstLookup)
    ->ArgNames({"events", "cold"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({40, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// Each run reads the whole history from the storage: a few.
BENCHMARK(BM_FirstLookup)
    ->ArgNames({"events", "cold"})
    ->Args({40, 1})
    ->Args({200, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
