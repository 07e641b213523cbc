#include "workspace/MatchCacheFileReading.h"

#include "workspace/LiftedArtwork.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace velmor::matchcachefiles {

FileReading readFile(const QString& path) {
    FileReading reading;
    if (const std::optional<LiftedArtwork> file = LiftedArtwork::read(path))
        reading.entry = MatchCacheActor::decodeCacheFile(*file, &reading.faults);
    else if (QFileInfo::exists(path))
        reading.faults.append(u"the file cannot be read"_s);
    return reading;
}

std::vector<FileReading> readFiles(const QStringList& paths) {
    std::vector<FileReading> readings(static_cast<std::size_t>(paths.size()));
    const auto threads =
        static_cast<std::size_t>(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), paths.size()));
    std::vector<std::exception_ptr> failures(threads);
    std::atomic<qsizetype> next{0};
    // Each thread takes the next file in turn, so a large file holds up only its own thread.
    const auto work = [&](std::size_t thread) {
        try {
            for (qsizetype i = next++; i < paths.size(); i = next++)
                readings[static_cast<std::size_t>(i)] = readFile(paths[i]);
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
