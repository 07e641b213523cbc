#pragma once

#include "library/MusicLibraryCache.h"

#include <QList>
#include <QString>

namespace velmor::bench {

// The song matcher written straight from its rules: every call normalises every file with
// a regular expression and fills a full distance table per comparison. The yardstick the
// library's matcher must equal, result for result.
QList<MusicLibraryFile> referenceFindMatches(const MusicLibraryCache& cache, const QString& title,
                                             const QString& artist, qsizetype limit, bool cleanOnly);

} // namespace velmor::bench
