#pragma once

#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryFile.h"
#include "library/SongMatchText.h"

#include <QList>
#include <QString>
#include <memory>

namespace velmor {

// The song matcher's rules: texts are normalised (SongMatchText.h); a file is a candidate when
// its normalised title and artist both equal the request's (score 1.0) or when
// 0.4 × artist similarity + 0.6 × title similarity reaches 0.7; with clean-only on,
// explicit versions are dropped and clean ones come first.
namespace matching {

inline constexpr double titleThreshold = 0.4;
inline constexpr double artistThreshold = 0.25;
inline constexpr double titleWeight = 0.6;
inline constexpr double artistWeight = 0.4;
inline constexpr double acceptance = 0.7;
inline constexpr double exactScore = 1.0;

struct MatchCandidate {
    MusicLibraryFile file;
    double score = 0;
    bool isClean = false;
};

bool isCleanVersion(const MusicLibraryFile& file);
bool isExplicitVersion(const MusicLibraryFile& file);
// 1 − distance / longer length when the distance stays within (1 − threshold) × length,
// else 0; 1 for two empty texts, 0 when only one is empty. Lengths count code points.
double similarity(const QString& a, const QString& b, double threshold);
// The edit distance of two non-empty texts in code points, or bound + 1 once it is sure to
// exceed bound.
qsizetype levenshteinDistance(const QString& a, const QString& b, qsizetype bound);
// Stable: with clean-only on a clean candidate before one that is not, else by score.
void sortCandidates(QList<MatchCandidate>& candidates, bool cleanOnly);

// The library's normalised titles and artists and clean / explicit flags, worked out once
// per library so that each request costs a pass over precomputed values. Its results are
// exactly those of applying the rules above file by file.
class MatchIndex {
public:
    explicit MatchIndex(const MusicLibraryCache& cache);
    ~MatchIndex();
    MatchIndex(const MatchIndex&) = delete;
    MatchIndex& operator=(const MatchIndex&) = delete;

    // At most limit files of `cache` (the one the index was built from), best first.
    QList<MusicLibraryFile> findMatches(const MusicLibraryCache& cache, const QString& title,
                                        const QString& artist, qsizetype limit, bool cleanOnly) const;
    // The same files with the scores and clean flags that ranked them.
    QList<MatchCandidate> findCandidates(const MusicLibraryCache& cache, const QString& title,
                                         const QString& artist, qsizetype limit, bool cleanOnly) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace matching
} // namespace velmor
