#include "workspace/MatchCacheFileReading.h"

#include "workspace/LiftedArtwork.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <numeric>
#include <thread>

using namespace Qt::StringLiterals;

namespace velmor::matchcachefiles {

namespace {

// The allocator gives each new thread a heap of its own and grows it by what each allocation
// lacks, a page or two at a time: a file's thousands of small values then change the
// process's memory map a thousand times, and every change holds up the page faults of all
// the other reading threads. The first reading of a run, on new threads and new memory,
// took about twice as long as one repeated in the same process. A heap grown ahead, in
// blocks the allocator keeps in the heap (below the size it maps on its own) that are given
// back at once, stays that large for the values to come; its pages are only touched when
// used.
constexpr std::size_t heapAhead = 12 * 1024 * 1024;
constexpr std::size_t heapAheadBlock = 120 * 1024;

void growThreadHeapAhead() {
    using Block = std::unique_ptr<void, decltype(&std::free)>;
    std::vector<Block> blocks;
    blocks.reserve(heapAhead / heapAheadBlock);
    for (std::size_t i = 0; i < heapAhead / heapAheadBlock; ++i)
        blocks.emplace_back(std::malloc(heapAheadBlock), &std::free);
    // Given back in the order taken, so that they join into one free stretch.
    blocks.clear();
}

} // namespace

FileReading readFile(const QString& path) {
    FileReading reading;
    QString fault;
    if (const std::optional<LiftedArtwork> file =
            LiftedArtwork::read(path, LiftedArtwork::defaultPieceSize, &fault))
        reading.entry = MatchCacheActor::decodeCacheFile(*file, &reading.faults);
    else if (!QFileInfo::exists(path))
        return reading;
    if (!fault.isEmpty())
        reading.faults.prepend(fault);
    return reading;
}

std::vector<FileReading> readFiles(const QStringList& paths) {
    std::vector<FileReading> readings(static_cast<std::size_t>(paths.size()));
    const auto threads =
        static_cast<std::size_t>(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), paths.size()));
    std::vector<std::exception_ptr> failures(threads);
    // Each thread takes the next file in turn, the largest first: the small ones then fill in
    // beside the large, and no thread is left with a large one when the others are done.
    std::vector<qsizetype> order(static_cast<std::size_t>(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<qint64> sizes;
    sizes.reserve(order.size());
    for (const QString& path : paths)
        sizes.push_back(QFileInfo(path).size());
    std::stable_sort(order.begin(), order.end(), [&sizes](qsizetype a, qsizetype b) {
        return sizes[static_cast<std::size_t>(a)] > sizes[static_cast<std::size_t>(b)];
    });
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::size_t thread) {
        try {
            growThreadHeapAhead();
            for (std::size_t k = next++; k < order.size(); k = next++) {
                const auto i = static_cast<std::size_t>(order[k]);
                readings[i] = readFile(paths[static_cast<qsizetype>(i)]);
            }
        } catch (...) {
            failures[thread] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t thread = 1; thread < threads; ++thread)
            helpers.emplace_back(work, thread);
        if (threads > 0)
            work(0);
    } // joined
    // As the one thread that read them all before would have.
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return readings;
}

} // namespace velmor::matchcachefiles
