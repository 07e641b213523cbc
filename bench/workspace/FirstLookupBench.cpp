// The first lookup of a run, which reads every past event's match-cache file before it
// answers: over 1, 10 and 40 files of 40–70 MB (bench/workspace/PastEvents.h), from a warm
// disk cache. Gives the time per MB besides the time, the CPU time of the whole process
// (every thread), what was read from the storage meanwhile (0 when the cache was warm) and
// the most memory the lookup took on top of what the process held before it.
//
// Run: first_lookup_bench [benchmark options]. VELMOR_BENCH_DIR (default /tmp/velmor-bench)
// holds the files (2.2 GB), made on the first run and kept for the next; remove its
// past-events-* by hand when done. first-lookup.sh runs it beside another commit's code.
// Only the store's public operations are used, so it builds on older code as well.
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
    bench::warm(*events);
    double seconds = 0;
    double cpuSeconds = 0;
    double storageMB = 0;
    double heldMB = 0;
    for (auto _ : state) {
        auto store = std::make_unique<MatchCacheActor>(events->folder);
        const double anonBefore = bench::MemoryWatch::anonMB();
        const bench::MemoryWatch memory;
        const bench::CpuWatch cpu;
        QElapsedTimer timer;
        timer.start();
        std::optional<MatchCacheActor::Entry> entry;
        {
            const QuietOutput quiet;
            entry = QCoro::waitFor(store->cachedEntry(events->eventIds.last()));
        }
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        cpuSeconds += cpu.seconds();
        storageMB += cpu.storageReadMB();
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
    state.counters["cpu_s"] = cpuSeconds / runs;
    state.counters["storage_MB"] = storageMB / runs;
    state.counters["peak_anon_MB"] = heldMB;
}
BENCHMARK(BM_FirstLookup)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
