#include "workspace/MatchCacheFileReading.h"

#include "workspace/LiftedArtwork.h"

#include <QFileInfo>
#include <cstdlib>
#include <memory>
#include <vector>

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

void prepareReadingThread() {
    growThreadHeapAhead();
}

} // namespace velmor::matchcachefiles
