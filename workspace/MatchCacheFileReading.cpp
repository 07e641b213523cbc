/*
 * Lifts one match-cache file with LiftedArtwork and decodes it, collecting faults: the lifting
 * fault comes first, then the decoding ones, and a file that does not exist yields neither an
 * entry nor a fault.
 */
#include "workspace/MatchCacheFileReading.h"

#include "workspace/LiftedArtwork.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace velmor::matchcachefiles {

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

} // namespace velmor::matchcachefiles
