#include "library/SongMatcher.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace velmor::matching {

namespace {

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

bool isCleanVersion(const MusicLibraryFile& file) {
    return hasKeyword(file, cleanKeywords);
}

bool isExplicitVersion(const MusicLibraryFile& file) {
    return hasKeyword(file, explicitKeywords);
}

namespace {

qsizetype distanceOf(const QList<uint>& a, const QList<uint>& b, qsizetype bound) {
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

} // namespace

qsizetype levenshteinDistance(const QString& a, const QString& b, qsizetype bound) {
    return distanceOf(a.toUcs4(), b.toUcs4(), bound);
}

double similarity(const QString& a, const QString& b, double threshold) {
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    const auto longer = static_cast<double>(std::max(x.size(), y.size()));
    const auto shorter = static_cast<double>(std::min(x.size(), y.size()));
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype distance = distanceOf(x, y, bound);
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

// Character counts of a normalised text in 48 saturating buckets (a-z, 0-9, blank, and
// eleven shared by all other characters). Half the L1 distance of two histograms, taken one
// direction at a time, is a lower bound of the edit distance, which rules out most files
// without any table.
struct Histogram {
    alignas(16) std::array<std::uint8_t, 48> counts{};
};

char32_t codeOf(QChar ch) {
    return ch.unicode();
}

char32_t codeOf(char32_t code) {
    return code;
}

template <typename Characters> Histogram histogramOf(const Characters& text) {
    Histogram histogram;
    for (const auto ch : text) {
        const char32_t code = codeOf(ch);
        std::size_t bucket = 37 + code % 11;
        if (code >= U'a' && code <= U'z')
            bucket = code - U'a';
        else if (code >= U'0' && code <= U'9')
            bucket = 26 + (code - U'0');
        else if (code == U' ')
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
template <typename A, typename B>
qsizetype bandedDistance(const A* a, qsizetype m, const B* b, qsizetype n, qsizetype bound,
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
            const qsizetype cost = char32_t(a[i - 1]) == char32_t(b[j - 1]) ? 0 : 1;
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

// The character buckets of the histogram a text uses at all, one bit each. A bucket used by
// one text and not the other costs at least one edit, and one edit changes at most one
// character of each text: the larger of the two differences bounds the edit distance from
// below, more loosely than the histogram but from eight bytes.
std::uint64_t bucketsOf(const Histogram& histogram) {
    std::uint64_t buckets = 0;
    for (std::size_t i = 0; i < histogram.counts.size(); ++i) {
        if (histogram.counts[i] != 0)
            buckets |= std::uint64_t(1) << i;
    }
    return buckets;
}

// Set bits of a word (without the processor's own instruction, which the build does not assume).
int bitCount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

int bucketLowerBound(std::uint64_t a, std::uint64_t b) {
    return std::max(bitCount(a & ~b), bitCount(b & ~a));
}

struct IndexedText {
    QString text;
    Histogram histogram;
};

// A form that keeps other scripts' letters, as code points: they may lie beyond one code unit.
struct WideText {
    QString text;
    std::u32string characters;
    Histogram histogram;
};

WideText wideTextOf(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    std::u32string characters(codes.cbegin(), codes.cend());
    const Histogram histogram = histogramOf(characters);
    return {text, std::move(characters), histogram};
}

// A normalised form as a comparison reads it.
struct FormView {
    const QString* text;
    const char32_t* wide; // null: each code unit of text is one character
    qsizetype size;       // in characters
    const Histogram* histogram;
};

FormView viewOf(const IndexedText& form) {
    return {&form.text, nullptr, form.text.size(), &form.histogram};
}

FormView viewOf(const WideText& form) {
    return {&form.text, form.characters.data(), static_cast<qsizetype>(form.characters.size()),
            &form.histogram};
}

struct Scratch {
    std::vector<qsizetype> previous;
    std::vector<qsizetype> current;
};

// The rules' similarity, the same value bit for bit, with the histogram bound in front.
// With a cap below the rules' bound, a distance above the cap gives 0 instead of its
// (small) similarity: callers pass the cap beyond which the file cannot be kept anyway.
template <typename A, typename B>
double similarityOf(const A* a, qsizetype m, const Histogram& ha, const B* b, qsizetype n,
                    const Histogram& hb, double threshold, Scratch& scratch, qsizetype cap) {
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    const auto longer = static_cast<double>(std::max(m, n));
    const auto shorter = static_cast<double>(std::min(m, n));
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype limit = std::min(bound, cap);
    if (histogramLowerBound(ha, hb) > limit)
        return 0.0;
    const qsizetype distance = bandedDistance(a, m, b, n, limit, scratch.previous, scratch.current);
    if (distance > limit)
        return 0.0;
    return 1.0 - static_cast<double>(distance) / longer;
}

const char16_t* unitsOf(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

double fastSimilarity(const QString& a, const Histogram& ha, const IndexedText& b, double threshold,
                      Scratch& scratch, qsizetype cap = std::numeric_limits<qsizetype>::max()) {
    return similarityOf(unitsOf(a), a.size(), ha, unitsOf(b.text), b.text.size(), b.histogram, threshold,
                        scratch, cap);
}

// fastSimilarity of any two forms.
double formSimilarity(const FormView& a, const FormView& b, double threshold, Scratch& scratch,
                      qsizetype cap = std::numeric_limits<qsizetype>::max()) {
    const auto withCharacters = [](const FormView& form, const auto& use) {
        return form.wide ? use(form.wide) : use(unitsOf(*form.text));
    };
    return withCharacters(a, [&](const auto* x) {
        return withCharacters(b, [&](const auto* y) {
            return similarityOf(x, a.size, *a.histogram, y, b.size, *b.histogram, threshold, scratch, cap);
        });
    });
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

// The unit of the title shares a file may differ by.
constexpr qint64 shareUnit = 1 << 16;

// A request's texts in both their forms.
struct RequestForms {
    IndexedText title; // a-z forms
    IndexedText artist;
    WideText wideTitle; // forms keeping other scripts
    WideText wideArtist;
    bool titleByEveryScript; // its pairs compared by the forms keeping other scripts
    bool artistByEveryScript;
};

RequestForms requestFormsOf(const QString& title, const QString& artist) {
    const TextForms titleForms = formsOf(title);
    const TextForms artistForms = formsOf(artist);
    return {{titleForms.latin, histogramOf(titleForms.latin)},
            {artistForms.latin, histogramOf(artistForms.latin)},
            wideTextOf(titleForms.everyScript),
            wideTextOf(artistForms.everyScript),
            titleForms.comparedByEveryScript,
            artistForms.comparedByEveryScript};
}

struct Found {
    qsizetype index;
    double score;
    bool isClean;
};

// A file's score by the rules from the forms of its two pairs, once the artists' are known; a
// file that cannot reach the acceptance may get less than its score.
double scoreOf(const FormView& requestTitle, const FormView& fileTitle, bool artistsEqual, double artistScore,
               Scratch& scratch) {
    if (artistsEqual && *requestTitle.text == *fileTitle.text)
        return exactScore;
    const double neededTitle = (acceptance - artistScore * artistWeight) / titleWeight;
    if (neededTitle > 1.0 + 1e-9)
        return 0.0;
    // The most title edits with which that can still be reached, one more as a margin.
    const auto longer = static_cast<double>(std::max(requestTitle.size, fileTitle.size));
    const auto cap = static_cast<qsizetype>(std::max(0.0, 1.0 - neededTitle) * longer) + 1;
    const double titleScore = formSimilarity(requestTitle, fileTitle, titleThreshold, scratch, cap);
    return artistScore * artistWeight + titleScore * titleWeight;
}

} // namespace

struct MatchIndex::Data {
    std::vector<IndexedText> titles;  // distinct normalised titles
    std::vector<IndexedText> artists; // distinct normalised artists
    QHash<QString, int> titleIds;
    QHash<QString, int> artistIds;
    // A library file as the checks of every request read it.
    struct Entry {
        std::uint64_t titleBuckets;
        qsizetype index; // in the library
        int title;
        int titleLength;
        bool isClean;
        bool isExplicit;
    };
    // The files of each distinct artist by title length (then library order): a request
    // looks only at the titles whose length can be near enough its own. Only files whose
    // texts have one normalised form each.
    std::vector<std::vector<Entry>> byArtist;
    // The files with a text whose form keeping other scripts differs from its a-z form, for
    // a pass of their own, by artist; those forms, distinct.
    struct OtherEntry {
        qsizetype index; // in the library
        int title;
        int wideTitle; // in wides; -1: the same as its a-z form
        bool titleByEveryScript;
        bool isClean;
        bool isExplicit;
    };
    struct OtherGroup {
        int artist;
        int wideArtist;
        bool artistByEveryScript;
        std::vector<OtherEntry> entries;
    };
    std::vector<OtherGroup> others;
    QHash<std::pair<int, int>, std::size_t> otherGroupIds; // by artist and wideArtist
    std::vector<WideText> wides;
    QHash<QString, int> wideIds;

    static int intern(const QString& text, std::vector<IndexedText>& texts, QHash<QString, int>& ids) {
        auto it = ids.constFind(text);
        if (it != ids.constEnd())
            return *it;
        const int id = static_cast<int>(texts.size());
        texts.push_back({text, histogramOf(text)});
        ids.insert(text, id);
        return id;
    }

    // The forms a pair is compared by: the a-z forms, or where `wide` the forms keeping other
    // scripts (a file's wide id -1 when that is its a-z form).
    std::pair<FormView, FormView> pairOf(bool wide, const IndexedText& requestText,
                                         const WideText& requestWide, const IndexedText& fileText,
                                         int fileWide) const {
        if (!wide)
            return {viewOf(requestText), viewOf(fileText)};
        return {viewOf(requestWide),
                fileWide < 0 ? viewOf(fileText) : viewOf(wides[static_cast<std::size_t>(fileWide)])};
    }

    // The files of one artist, once the forms of the artists' pair are known; titlePair gives the
    // forms of a file's title pair.
    template <typename Entries, typename TitlePair>
    static void matchGroup(const std::pair<FormView, FormView>& artistPair, const Entries& entries,
                           const TitlePair& titlePair, bool cleanOnly, Scratch& scratch,
                           std::vector<Found>& found) {
        const auto& [requestArtist, fileArtist] = artistPair;
        const bool artistsEqual = *requestArtist.text == *fileArtist.text;
        const double artistScore = formSimilarity(requestArtist, fileArtist, artistThreshold, scratch);
        if (!artistsEqual && artistScore * artistWeight + titleWeight < acceptance - 1e-9)
            return; // even an identical title cannot make up for this artist
        for (const auto& entry : entries) {
            if (cleanOnly && entry.isExplicit)
                continue;
            const auto [requestTitle, fileTitle] = titlePair(entry);
            const double score = scoreOf(requestTitle, fileTitle, artistsEqual, artistScore, scratch);
            if (score >= acceptance)
                found.push_back({entry.index, score, entry.isClean});
        }
    }

    // The files without other forms, for a request with a text compared by the forms keeping
    // other scripts: a pair takes those forms where the request's text is such a text.
    void matchPlainByForms(const RequestForms& request, bool cleanOnly, Scratch& scratch,
                           std::vector<Found>& found) const {
        for (std::size_t k = 0; k < byArtist.size(); ++k) {
            if (byArtist[k].empty())
                continue;
            const auto titlePair = [&](const Entry& entry) {
                return pairOf(request.titleByEveryScript, request.title, request.wideTitle,
                              titles[static_cast<std::size_t>(entry.title)], -1);
            };
            matchGroup(
                pairOf(request.artistByEveryScript, request.artist, request.wideArtist, artists[k], -1),
                byArtist[k], titlePair, cleanOnly, scratch, found);
        }
    }

    // The files with other forms, each pair by the forms the rules take for it.
    void matchOthers(const RequestForms& request, bool cleanOnly, Scratch& scratch,
                     std::vector<Found>& found) const {
        for (const OtherGroup& group : others) {
            const auto titlePair = [&](const OtherEntry& entry) {
                return pairOf(request.titleByEveryScript || entry.titleByEveryScript, request.title,
                              request.wideTitle, titles[static_cast<std::size_t>(entry.title)],
                              entry.wideTitle);
            };
            matchGroup(pairOf(request.artistByEveryScript || group.artistByEveryScript, request.artist,
                              request.wideArtist, artists[static_cast<std::size_t>(group.artist)],
                              group.wideArtist),
                       group.entries, titlePair, cleanOnly, scratch, found);
        }
    }

    int internWide(const TextForms& forms) {
        if (forms.everyScript == forms.latin)
            return -1;
        auto it = wideIds.constFind(forms.everyScript);
        if (it != wideIds.constEnd())
            return *it;
        const int id = static_cast<int>(wides.size());
        wides.push_back(wideTextOf(forms.everyScript));
        wideIds.insert(forms.everyScript, id);
        return id;
    }
};

MatchIndex::MatchIndex(const MusicLibraryCache& cache) : data_(std::make_unique<Data>()) {
    for (qsizetype index = 0; index < cache.files.size(); ++index) {
        const MusicLibraryFile& file = cache.files.at(index);
        const TextForms titleForms = formsOf(file.title);
        const TextForms artistForms = formsOf(file.artist);
        const int title = Data::intern(titleForms.latin, data_->titles, data_->titleIds);
        const int artist = Data::intern(artistForms.latin, data_->artists, data_->artistIds);
        const int wideTitle = data_->internWide(titleForms);
        const int wideArtist = data_->internWide(artistForms);
        if (wideTitle >= 0 || wideArtist >= 0) {
            const std::pair<int, int> key{artist, wideArtist};
            if (!data_->otherGroupIds.contains(key)) {
                data_->otherGroupIds.insert(key, data_->others.size());
                data_->others.push_back({artist, wideArtist, artistForms.comparedByEveryScript, {}});
            }
            const std::size_t group = data_->otherGroupIds.value(key);
            data_->others[group].entries.push_back({index, title, wideTitle, titleForms.comparedByEveryScript,
                                                    isCleanVersion(file), isExplicitVersion(file)});
            continue;
        }
        const IndexedText& titleText = data_->titles[static_cast<std::size_t>(title)];
        if (static_cast<std::size_t>(artist) >= data_->byArtist.size())
            data_->byArtist.resize(static_cast<std::size_t>(artist) + 1);
        data_->byArtist[static_cast<std::size_t>(artist)].push_back(
            {bucketsOf(titleText.histogram), index, title, static_cast<int>(titleText.text.size()),
             isCleanVersion(file), isExplicitVersion(file)});
    }
    for (std::vector<Data::Entry>& entries : data_->byArtist)
        std::sort(entries.begin(), entries.end(), [](const Data::Entry& a, const Data::Entry& b) {
            return a.titleLength != b.titleLength ? a.titleLength < b.titleLength : a.index < b.index;
        });
}

MatchIndex::~MatchIndex() = default;

namespace {

// The title lengths n for which |m − n| stays within share·max(m, n)/unit + 1 edits (what
// the pass below allows), for a request title of length m > 0: [low, high].
std::pair<qsizetype, qsizetype> lengthWindow(qsizetype m, qint64 share) {
    const qsizetype low = std::max<qsizetype>(1, m - share * m / shareUnit - 1);
    if (share >= shareUnit)
        return {low, std::numeric_limits<qsizetype>::max()};
    // Longer titles: n − share·n/unit grows with n, so the lengths that pass end at one point.
    const auto fits = [&](qsizetype n) { return n - share * n / shareUnit <= m + 1; };
    auto high = static_cast<qsizetype>(static_cast<double>(m + 1) * shareUnit / (shareUnit - share));
    while (high > m && !fits(high))
        --high;
    while (fits(high + 1))
        ++high;
    return {low, high};
}

} // namespace

QList<MusicLibraryFile> MatchIndex::findMatches(const MusicLibraryCache& cache, const QString& title,
                                                const QString& artist, qsizetype limit,
                                                bool cleanOnly) const {
    QList<MusicLibraryFile> files;
    const QList<MatchCandidate> candidates = findCandidates(cache, title, artist, limit, cleanOnly);
    files.reserve(candidates.size());
    for (const MatchCandidate& candidate : candidates)
        files.append(candidate.file);
    return files;
}

QList<MatchCandidate> MatchIndex::findCandidates(const MusicLibraryCache& cache, const QString& title,
                                                 const QString& artist, qsizetype limit,
                                                 bool cleanOnly) const {
    if (limit <= 0)
        return {};
    const RequestForms request = requestFormsOf(title, artist);
    // Copies of its own for the pass below: no call in it can change them, so they stay at hand.
    const QString requestTitle = request.title.text;
    const QString requestArtist = request.artist.text;
    const Histogram titleHistogram = request.title.histogram;
    const std::uint64_t titleBuckets = bucketsOf(titleHistogram);
    const Histogram artistHistogram = request.artist.histogram;
    const int exactTitle = data_->titleIds.value(requestTitle, -1);
    const int exactArtist = data_->artistIds.value(requestArtist, -1);
    const qsizetype requestLength = requestTitle.size();
    Scratch scratch;

    std::vector<Found> found;
    // Bounds carry a small margin so that rounding can never rule out a file the rules keep.
    constexpr double margin = 1e-9;
    // The pass below compares a-z forms only, which holds while each text of the request is
    // compared by them.
    const bool byLatinForms = !request.titleByEveryScript && !request.artistByEveryScript;
    if (!byLatinForms)
        data_->matchPlainByForms(request, cleanOnly, scratch, found);
    const std::size_t groups = byLatinForms ? data_->byArtist.size() : 0;
    for (std::size_t k = 0; k < groups; ++k) {
        const std::vector<Data::Entry>& entries = data_->byArtist[k];
        if (entries.empty())
            continue;
        const bool exactArtistGroup = static_cast<int>(k) == exactArtist;
        // An upper bound of the artist's similarity from lengths and character counts alone;
        // from it, the share of the title that may differ for a file to stay a candidate, in
        // 1/65536 rounded up (negative: none can).
        const IndexedText& artistText = data_->artists[k];
        const double artistBound =
            similarityUpperBound(requestArtist, artistHistogram, artistText, artistThreshold);
        const double neededTitle = (acceptance - 1e-9 - artistBound * artistWeight) / titleWeight;
        const qint64 share =
            neededTitle > 1.0 ? -1 : static_cast<qint64>(std::ceil((1.0 - neededTitle) * shareUnit));
        if (share < 0 && !exactArtistGroup)
            continue; // even an identical title cannot make up for this artist
        // Which titles to look at: by length (an empty title is similar to an empty one only),
        // or all of them where an exact match may be among them.
        auto begin = entries.begin();
        auto end = entries.end();
        if (!exactArtistGroup) {
            const auto [low, high] = requestLength == 0 ? std::pair<qsizetype, qsizetype>{0, 0}
                                                        : lengthWindow(requestLength, share);
            begin = std::lower_bound(entries.begin(), entries.end(), low,
                                     [](const Data::Entry& e, qsizetype n) { return e.titleLength < n; });
            end = std::upper_bound(begin, entries.end(), high,
                                   [](qsizetype n, const Data::Entry& e) { return n < e.titleLength; });
        }
        double artistScore = -1.0; // worked out once a file needs it
        for (auto entry = begin; entry != end; ++entry) {
            if (cleanOnly && entry->isExplicit)
                continue;
            if (exactArtistGroup && entry->title == exactTitle) {
                found.push_back({entry->index, exactScore, entry->isClean});
                continue;
            }
            if (share < 0)
                continue;
            // The most title edits that can still reach the acceptance with the best artist
            // (one more as a margin); cheap bounds rule most files out before any table.
            const qsizetype fileLength = entry->titleLength;
            const qsizetype allowed = share * std::max(requestLength, fileLength) / shareUnit + 1;
            if (requestLength > 0 && fileLength > 0 &&
                (std::abs(requestLength - fileLength) > allowed ||
                 bucketLowerBound(titleBuckets, entry->titleBuckets) > allowed))
                continue;
            const IndexedText& fileTitle = data_->titles[static_cast<std::size_t>(entry->title)];
            if (requestLength > 0 && fileLength > 0 &&
                histogramLowerBound(titleHistogram, fileTitle.histogram) > allowed)
                continue;
            const double titleScore =
                fastSimilarity(requestTitle, titleHistogram, fileTitle, titleThreshold, scratch, allowed);
            if (artistBound * artistWeight + titleScore * titleWeight < acceptance - margin)
                continue;
            if (artistScore < 0)
                artistScore =
                    fastSimilarity(requestArtist, artistHistogram, artistText, artistThreshold, scratch);
            const double score = artistScore * artistWeight + titleScore * titleWeight;
            if (score >= acceptance)
                found.push_back({entry->index, score, entry->isClean});
        }
    }

    data_->matchOthers(request, cleanOnly, scratch, found);

    // The rules' stable sort of the files in library order, with the library order made explicit.
    std::sort(found.begin(), found.end(), [cleanOnly](const Found& x, const Found& y) {
        if (cleanOnly && x.isClean != y.isClean)
            return x.isClean;
        if (x.score != y.score)
            return x.score > y.score;
        return x.index < y.index;
    });
    QList<MatchCandidate> result;
    const auto count = std::min<qsizetype>(limit, static_cast<qsizetype>(found.size()));
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Found& best = found[static_cast<std::size_t>(i)];
        result.append({cache.files.at(best.index), best.score, best.isClean});
    }
    return result;
}

} // namespace velmor::matching
