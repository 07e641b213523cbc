#include "library/SongMatcher.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace velmor::matching {

namespace {

// White space as the regular expression class \s knows it: tab, line feed, form feed,
// carriage return and every Unicode separator.
bool isRegexSpace(QChar ch) {
    const char16_t code = ch.unicode();
    if (code == u'\t' || code == u'\n' || code == u'\f' || code == u'\r')
        return true;
    const QChar::Category category = ch.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// What trimming removes: blanks (space separators) and tabs only, so a trailing line
// break stays.
bool isBlankOrTab(QChar ch) {
    return ch.unicode() == u'\t' || ch.category() == QChar::Separator_Space;
}

bool isKept(QChar ch) {
    const char16_t code = ch.unicode();
    return (code >= u'a' && code <= u'z') || (code >= u'0' && code <= u'9') || isRegexSpace(ch);
}

bool containsAny(const QString& haystack, std::initializer_list<const char16_t*> keywords) {
    for (const char16_t* keyword : keywords) {
        if (haystack.contains(QStringView(keyword)))
            return true;
    }
    return false;
}

bool hasKeyword(const MusicLibraryFile& file, std::initializer_list<const char16_t*> keywords) {
    return containsAny(file.fileName.toLower(), keywords) || containsAny(file.title.toLower(), keywords) ||
           containsAny(file.album.value_or(QString()).toLower(), keywords);
}

const std::initializer_list<const char16_t*> cleanKeywords = {u"clean", u"radio edit", u"edited",
                                                              u"clean version", u"clean ver"};
const std::initializer_list<const char16_t*> explicitKeywords = {u"explicit", u"parental advisory",
                                                                 u"pa version"};

} // namespace

QString normalizeForMatching(const QString& text) {
    QString lowered = text.toLower();
    bool ascii = true;
    for (QChar ch : std::as_const(lowered)) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        // Fold diacritics: decompose, then drop the combining marks.
        const QString decomposed = lowered.normalized(QString::NormalizationForm_D);
        lowered.clear();
        lowered.reserve(decomposed.size());
        for (QChar ch : decomposed) {
            if (ch.category() != QChar::Mark_NonSpacing)
                lowered.append(ch);
        }
    }
    QString kept;
    kept.reserve(lowered.size());
    for (QChar ch : std::as_const(lowered)) {
        if (isKept(ch))
            kept.append(ch);
    }
    qsizetype begin = 0;
    qsizetype end = kept.size();
    while (begin < end && isBlankOrTab(kept.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(kept.at(end - 1)))
        --end;
    return kept.mid(begin, end - begin);
}

bool isCleanVersion(const MusicLibraryFile& file) {
    return hasKeyword(file, cleanKeywords);
}

bool isExplicitVersion(const MusicLibraryFile& file) {
    return hasKeyword(file, explicitKeywords);
}

qsizetype levenshteinDistance(const QString& a, const QString& b, qsizetype bound) {
    // After normalisation every character is one code unit, so code units are characters.
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (std::abs(m - n) > bound)
        return bound + 1;
    std::vector<std::vector<qsizetype>> table(m + 1, std::vector<qsizetype>(n + 1, 0));
    for (qsizetype j = 0; j <= n; ++j)
        table[0][j] = j;
    for (qsizetype i = 1; i <= m; ++i) {
        table[i][0] = i;
        qsizetype rowMinimum = std::numeric_limits<qsizetype>::max();
        for (qsizetype j = 1; j <= n; ++j) {
            const qsizetype cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            table[i][j] = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + cost});
            rowMinimum = std::min(rowMinimum, table[i][j]);
        }
        if (rowMinimum > bound)
            return bound + 1;
    }
    return table[m][n];
}

double similarity(const QString& a, const QString& b, double threshold) {
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    const auto longer = static_cast<double>(std::max(a.size(), b.size()));
    const auto shorter = static_cast<double>(std::min(a.size(), b.size()));
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype distance = levenshteinDistance(a, b, bound);
    if (distance > bound)
        return 0.0;
    return 1.0 - static_cast<double>(distance) / longer;
}

void sortCandidates(QList<MatchCandidate>& candidates, bool cleanOnly) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [cleanOnly](const MatchCandidate& x, const MatchCandidate& y) {
                         if (cleanOnly && x.isClean != y.isClean)
                             return x.isClean;
                         return x.score > y.score;
                     });
}

// ---- The precomputed index -------------------------------------------------------------

namespace {

// Character counts of a normalised text in 48 saturating buckets (a-z, 0-9, blank, other
// white space). Half the L1 distance of two histograms, taken one direction at a time, is
// a lower bound of the edit distance, which rules out most files without any table.
struct Histogram {
    alignas(16) std::array<std::uint8_t, 48> counts{};
};

Histogram histogramOf(const QString& text) {
    Histogram histogram;
    for (QChar ch : text) {
        const char16_t code = ch.unicode();
        std::size_t bucket = 37;
        if (code >= u'a' && code <= u'z')
            bucket = code - u'a';
        else if (code >= u'0' && code <= u'9')
            bucket = 26 + (code - u'0');
        else if (code == u' ')
            bucket = 36;
        if (histogram.counts[bucket] < 255)
            ++histogram.counts[bucket];
    }
    return histogram;
}

int histogramLowerBound(const Histogram& a, const Histogram& b) {
#ifdef __SSE2__
    __m128i surplusA = _mm_setzero_si128();
    __m128i surplusB = _mm_setzero_si128();
    for (std::size_t offset = 0; offset < 48; offset += 16) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(a.counts.data() + offset));
        const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(b.counts.data() + offset));
        surplusA = _mm_add_epi64(surplusA, _mm_sad_epu8(_mm_subs_epu8(x, y), _mm_setzero_si128()));
        surplusB = _mm_add_epi64(surplusB, _mm_sad_epu8(_mm_subs_epu8(y, x), _mm_setzero_si128()));
    }
    const int sumA = _mm_cvtsi128_si32(surplusA) + _mm_cvtsi128_si32(_mm_srli_si128(surplusA, 8));
    const int sumB = _mm_cvtsi128_si32(surplusB) + _mm_cvtsi128_si32(_mm_srli_si128(surplusB, 8));
    return std::max(sumA, sumB);
#else
    int sumA = 0;
    int sumB = 0;
    for (std::size_t i = 0; i < 48; ++i) {
        sumA += a.counts[i] > b.counts[i] ? a.counts[i] - b.counts[i] : 0;
        sumB += b.counts[i] > a.counts[i] ? b.counts[i] - a.counts[i] : 0;
    }
    return std::max(sumA, sumB);
#endif
}

// The edit distance when it is at most bound, else some value above bound: only the
// diagonal band |i - j| <= bound can hold such paths.
qsizetype bandedDistance(const char16_t* a, qsizetype m, const char16_t* b, qsizetype n, qsizetype bound,
                         std::vector<qsizetype>& previous, std::vector<qsizetype>& current) {
    if (std::abs(m - n) > bound)
        return bound + 1;
    const qsizetype infinity = bound + 1;
    previous.assign(n + 1, infinity);
    current.assign(n + 1, infinity);
    for (qsizetype j = 0; j <= std::min(n, bound); ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= m; ++i) {
        const qsizetype from = std::max<qsizetype>(1, i - bound);
        const qsizetype to = std::min(n, i + bound);
        current[from - 1] = (from - 1 == 0 && i <= bound) ? i : infinity;
        qsizetype rowMinimum = current[from - 1];
        for (qsizetype j = from; j <= to; ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            qsizetype value = previous[j - 1] + cost;
            value = std::min(value, previous[j] + 1);
            value = std::min(value, current[j - 1] + 1);
            value = std::min(value, infinity);
            current[j] = value;
            rowMinimum = std::min(rowMinimum, value);
        }
        if (to < n)
            current[to + 1] = infinity;
        if (rowMinimum > bound)
            return infinity;
        std::swap(previous, current);
    }
    return previous[n];
}

struct IndexedText {
    QString text;
    Histogram histogram;
};

struct Scratch {
    std::vector<qsizetype> previous;
    std::vector<qsizetype> current;
};

// The rules' similarity, the same value bit for bit, with the histogram bound in front.
// With a cap below the rules' bound, a distance above the cap gives 0 instead of its
// (small) similarity: callers pass the cap beyond which the file cannot be kept anyway.
double fastSimilarity(const QString& a, const Histogram& ha, const IndexedText& b, double threshold,
                      Scratch& scratch, qsizetype cap = std::numeric_limits<qsizetype>::max()) {
    if (a.isEmpty() && b.text.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.text.isEmpty())
        return 0.0;
    const auto longer = static_cast<double>(std::max(a.size(), b.text.size()));
    const auto shorter = static_cast<double>(std::min(a.size(), b.text.size()));
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype limit = std::min(bound, cap);
    if (histogramLowerBound(ha, b.histogram) > limit)
        return 0.0;
    const qsizetype distance = bandedDistance(reinterpret_cast<const char16_t*>(a.utf16()), a.size(),
                                              reinterpret_cast<const char16_t*>(b.text.utf16()),
                                              b.text.size(), limit, scratch.previous, scratch.current);
    if (distance > limit)
        return 0.0;
    return 1.0 - static_cast<double>(distance) / longer;
}

// At least the rules' similarity, from the lengths and character counts only.
double similarityUpperBound(const QString& a, const Histogram& ha, const IndexedText& b, double threshold) {
    if (a.isEmpty() && b.text.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.text.isEmpty())
        return 0.0;
    const auto longer = static_cast<double>(std::max(a.size(), b.text.size()));
    const auto shorter = static_cast<double>(std::min(a.size(), b.text.size()));
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype lower =
        std::max<qsizetype>(std::abs(a.size() - b.text.size()), histogramLowerBound(ha, b.histogram));
    if (lower > bound)
        return 0.0;
    return 1.0 - static_cast<double>(lower) / longer;
}

} // namespace

struct MatchIndex::Data {
    std::vector<IndexedText> titles;  // distinct normalised titles
    std::vector<IndexedText> artists; // distinct normalised artists
    QHash<QString, int> titleIds;
    QHash<QString, int> artistIds;
    struct Entry {
        int title;
        int artist;
        bool isClean;
        bool isExplicit;
    };
    std::vector<Entry> entries; // one per library file, in library order

    static int intern(const QString& text, std::vector<IndexedText>& texts, QHash<QString, int>& ids) {
        auto it = ids.constFind(text);
        if (it != ids.constEnd())
            return *it;
        const int id = static_cast<int>(texts.size());
        texts.push_back({text, histogramOf(text)});
        ids.insert(text, id);
        return id;
    }
};

MatchIndex::MatchIndex(const MusicLibraryCache& cache) : data_(std::make_unique<Data>()) {
    data_->entries.reserve(cache.files.size());
    for (const MusicLibraryFile& file : cache.files) {
        data_->entries.push_back(
            {Data::intern(normalizeForMatching(file.title), data_->titles, data_->titleIds),
             Data::intern(normalizeForMatching(file.artist), data_->artists, data_->artistIds),
             isCleanVersion(file), isExplicitVersion(file)});
    }
}

MatchIndex::~MatchIndex() = default;

QList<MusicLibraryFile> MatchIndex::findMatches(const MusicLibraryCache& cache, const QString& title,
                                                const QString& artist, qsizetype limit,
                                                bool cleanOnly) const {
    if (limit <= 0)
        return {};
    const QString requestTitle = normalizeForMatching(title);
    const QString requestArtist = normalizeForMatching(artist);
    const Histogram titleHistogram = histogramOf(requestTitle);
    const Histogram artistHistogram = histogramOf(requestArtist);
    const int exactTitle = data_->titleIds.value(requestTitle, -1);
    const int exactArtist = data_->artistIds.value(requestArtist, -1);

    // Per distinct artist: an upper bound of its similarity from lengths and character
    // counts alone, and the exact similarity once a file needs it.
    constexpr double unknown = -1.0;
    std::vector<double> artistBounds(data_->artists.size());
    for (std::size_t k = 0; k < data_->artists.size(); ++k)
        artistBounds[k] =
            similarityUpperBound(requestArtist, artistHistogram, data_->artists[k], artistThreshold);
    // Per artist: the share of the title that may differ for a file to stay a candidate
    // (negative: none can).
    std::vector<double> allowedTitleFractions(data_->artists.size());
    for (std::size_t k = 0; k < data_->artists.size(); ++k) {
        const double neededTitle = (acceptance - 1e-9 - artistBounds[k] * artistWeight) / titleWeight;
        allowedTitleFractions[k] = neededTitle > 1.0 ? -1.0 : 1.0 - neededTitle;
    }
    std::vector<double> artistScores(data_->artists.size(), unknown);
    const qsizetype requestLength = requestTitle.size();
    Scratch scratch;

    struct Found {
        qsizetype index;
        double score;
        bool isClean;
    };
    std::vector<Found> found;
    // Bounds carry a small margin so that rounding can never rule out a file the rules keep.
    constexpr double margin = 1e-9;
    for (qsizetype index = 0; index < static_cast<qsizetype>(data_->entries.size()); ++index) {
        const Data::Entry& entry = data_->entries[static_cast<std::size_t>(index)];
        if (cleanOnly && entry.isExplicit)
            continue;
        if (entry.title == exactTitle && entry.artist == exactArtist) {
            found.push_back({index, exactScore, entry.isClean});
            continue;
        }
        const double artistBound = artistBounds[static_cast<std::size_t>(entry.artist)];
        const double allowedFraction = allowedTitleFractions[static_cast<std::size_t>(entry.artist)];
        if (allowedFraction < 0)
            continue; // even an identical title cannot make up for this artist
        const IndexedText& fileTitle = data_->titles[static_cast<std::size_t>(entry.title)];
        // The most title edits that can still reach the acceptance with the best artist
        // (one more as a margin); cheap bounds rule most files out before any table.
        const qsizetype fileLength = fileTitle.text.size();
        const auto allowed = static_cast<qsizetype>(
                                 allowedFraction * static_cast<double>(std::max(requestLength, fileLength))) +
                             1;
        if (requestLength > 0 && fileLength > 0 &&
            (std::abs(requestLength - fileLength) > allowed ||
             histogramLowerBound(titleHistogram, fileTitle.histogram) > allowed))
            continue;
        const double titleScore =
            fastSimilarity(requestTitle, titleHistogram, fileTitle, titleThreshold, scratch, allowed);
        if (artistBound * artistWeight + titleScore * titleWeight < acceptance - margin)
            continue;
        double& artistScore = artistScores[static_cast<std::size_t>(entry.artist)];
        if (artistScore == unknown) {
            artistScore = fastSimilarity(requestArtist, artistHistogram,
                                         data_->artists[static_cast<std::size_t>(entry.artist)],
                                         artistThreshold, scratch);
        }
        const double score = artistScore * artistWeight + titleScore * titleWeight;
        if (score >= acceptance)
            found.push_back({index, score, entry.isClean});
    }

    std::stable_sort(found.begin(), found.end(), [cleanOnly](const Found& x, const Found& y) {
        if (cleanOnly && x.isClean != y.isClean)
            return x.isClean;
        return x.score > y.score;
    });
    QList<MusicLibraryFile> result;
    const auto count = std::min<qsizetype>(limit, static_cast<qsizetype>(found.size()));
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(cache.files.at(found[static_cast<std::size_t>(i)].index));
    return result;
}

} // namespace velmor::matching
