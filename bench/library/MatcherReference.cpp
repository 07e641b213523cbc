/*
 * Finds library files matching a requested title and artist. Each text gets an a-z form and a form
 * keeping every script, and a pair is compared on the every-script form when either side loses its
 * letters or digits in the a-z form or has letters of another script. Files whose title and artist
 * forms both equal the request score 1.0; the rest score 0.6 times title similarity plus 0.4 times
 * artist similarity, and are kept at 0.7 or more. Candidates are stable-sorted and the first
 * `limit` are copied out; no state survives between calls.
 */
#include "MatcherReference.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

// Only tabs and Unicode space separators are stripped from either end, so newlines and other
// controls stay; an all-blank text gives an empty string.
QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar ch) { return ch == u'\t' || ch.category() == QChar::Separator_Space; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Decomposing to NFD splits accents into non-spacing marks, which are dropped before the regex
// keeps only a-z, 0-9 and whitespace, so "Beyoncé!" becomes "beyonce". Letters of other scripts
// vanish entirely, which formsOf reports as losing letters.
QString normalize(const QString& text) {
    static const QRegularExpression nonWord(u"[^a-z0-9\\s]"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString folded = text.toLower().normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar ch) { return ch.category() == QChar::Mark_NonSpacing; });
    folded.remove(nonWord);
    return trimmed(folded);
}

// Full-width and half-width forms as their usual characters.
QString narrowed(const QString& text) {
    QString out;
    for (QChar ch : text) {
        const QChar::Decomposition tag = ch.decompositionTag();
        // A character is replaced only when it is both in U+3000 or U+FF00–U+FFEF and tagged Wide
        // or Narrow; anything else is copied as it is.
        const bool widthForm =
            (ch.unicode() == 0x3000 || (ch.unicode() >= 0xFF00 && ch.unicode() <= 0xFFEF)) &&
            (tag == QChar::Wide || tag == QChar::Narrow);
        out += widthForm ? ch.decomposition() : QString(ch);
    }
    return out;
}

// Keeping the letters, marks and digits of every script, width forms narrowed, case folded; the
// marks all scripts share but the kana voicing marks, the Hebrew points and the tatweel fold away.
QString normalizeEveryScript(const QString& text) {
    static const QRegularExpression other(u"[^\\p{L}\\p{M}\\p{Nd}\\s]"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString folded;
    // Iterating code points rather than QChars judges characters outside the Basic Multilingual
    // Plane whole; NFD comes last so marks stand apart for the filter.
    for (const uint code :
         narrowed(text).toLower().toCaseFolded().normalized(QString::NormalizationForm_D).toUcs4()) {
        const QChar::Script script = QChar::script(code);
        const bool voicing = code == 0x3099 || code == 0x309A;
        // Marks of scripts other than Inherited and Hebrew stay, as do the two kana voicing marks
        // even though they are marks.
        if (code != 0x0640 && (!QChar::isMark(code) || voicing ||
                               (script != QChar::Script_Inherited && script != QChar::Script_Hebrew)))
            folded.append(QChar::fromUcs4(code));
    }
    // Punctuation and symbols go here, after the mark filter; letters, marks, decimal digits and
    // whitespace of any script remain.
    folded.remove(other);
    // Recomposing to NFC turns kept base-and-mark pairs back into single code points, so
    // levenshtein counts them as one character.
    return trimmed(folded.normalized(QString::NormalizationForm_C));
}

// A text's a-z form and the form keeping every script; it loses its letters when it has
// letters and keeps none of them in the a-z form; it is of other scripts when it has a letter
// of a script other than Latin; it loses its digits when it has no letter and its forms differ.
struct Forms {
    QString latin, everyScript;
    bool loses, otherScripts, losesDigits;
};

Forms formsOf(const QString& text) {
    Forms forms{normalize(text), normalizeEveryScript(text), false, false, false};
    const auto latinLetter = [](QChar ch) { return ch >= u'a' && ch <= u'z'; };
    const QList<uint> codes = forms.everyScript.toUcs4();
    // For "Кино" the a-z form is empty and the every-script form "кино" has letters, so loses is
    // true.
    forms.loses = std::none_of(forms.latin.cbegin(), forms.latin.cend(), latinLetter) &&
                  std::any_of(codes.cbegin(), codes.cend(), [](uint code) { return QChar::isLetter(code); });
    forms.otherScripts = std::any_of(codes.cbegin(), codes.cend(), [](uint code) {
        const QChar::Script script = QChar::script(code);
        return QChar::isLetter(code) && script != QChar::Script_Latin && script != QChar::Script_Common &&
               script != QChar::Script_Inherited;
    });
    // "1999" has equal forms and so is false; a text of only non-ASCII decimal digits has an empty
    // a-z form and a differing every-script form, so is true.
    forms.losesDigits =
        forms.latin != forms.everyScript &&
        std::none_of(codes.cbegin(), codes.cend(), [](uint code) { return QChar::isLetter(code); }) &&
        std::any_of(codes.cbegin(), codes.cend(), [](uint code) { return QChar::isDigit(code); });
    return forms;
}

// The forms a pair is compared by: every script's where one text loses its letters or its
// digits, or is of other scripts.
std::pair<QString, QString> compared(const Forms& a, const Forms& b) {
    // One flagged side switches both sides, so the two strings of a pair always come from the same
    // normaliser.
    if (a.loses || b.loses || a.otherScripts || b.otherScripts || a.losesDigits || b.losesDigits)
        return {a.everyScript, b.everyScript};
    return {a.latin, b.latin};
}

// Returns bound + 1 early when the length gap alone exceeds bound, or when every value in a row
// past column 0 exceeds bound. Otherwise it returns the full distance, which can still exceed
// bound, so callers treat anything above bound as too far.
qsizetype levenshtein(const QList<uint>& a, const QList<uint>& b, qsizetype bound) {
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (std::abs(m - n) > bound)
        return bound + 1;
    std::vector<std::vector<qsizetype>> d(m + 1, std::vector<qsizetype>(n + 1));
    for (qsizetype j = 0; j <= n; ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= m; ++i) {
        d[i][0] = i;
        qsizetype rowMin = d[i][0];
        for (qsizetype j = 1; j <= n; ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (j == 1 || d[i][j] < rowMin)
                rowMin = d[i][j];
        }
        if (rowMin > bound)
            return bound + 1;
    }
    return d[m][n];
}

// Example at threshold 0.4: "abcde" against "abcxe" gives bound (1 − 0.4) × 5 = 3, truncated;
// distance 1; similarity 1 − 1/5 = 0.8. Anything under the threshold comes back as 0.
double similarity(const QString& textA, const QString& textB, double threshold) {
    const QList<uint> a = textA.toUcs4();
    const QList<uint> b = textB.toUcs4();
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    const double longer = static_cast<double>(std::max(a.size(), b.size()));
    const double shorter = static_cast<double>(std::min(a.size(), b.size()));
    // Distance is at least longer minus shorter, so similarity can never exceed shorter/longer;
    // "ab" against "abcdefg" is 2/7 ≈ 0.29 < 0.4 and returns 0 at once.
    if (threshold > shorter / longer)
        return 0.0;
    const auto bound = static_cast<qsizetype>((1.0 - threshold) * longer);
    const qsizetype distance = levenshtein(a, b, bound);
    if (distance > bound)
        return 0.0;
    return 1.0 - static_cast<double>(distance) / longer;
}

// Plain lowercase substring search over file name, title and album, with a missing album searched
// as empty; keywords must already be lowercase to match.
bool hasAny(const MusicLibraryFile& file, const QStringList& keywords) {
    const QString texts[] = {file.fileName.toLower(), file.title.toLower(),
                             file.album.value_or(QString()).toLower()};
    for (const QString& text : texts)
        for (const QString& keyword : keywords)
            if (text.contains(keyword))
                return true;
    return false;
}

} // namespace

QList<MusicLibraryFile> referenceFindMatches(const MusicLibraryCache& cache, const QString& title,
                                             const QString& artist, qsizetype limit, bool cleanOnly) {
    static const QStringList clean{u"clean"_s, u"radio edit"_s, u"edited"_s, u"clean version"_s,
                                   u"clean ver"_s};
    static const QStringList explicitWords{u"explicit"_s, u"parental advisory"_s, u"pa version"_s};
    struct Candidate {
        const MusicLibraryFile* file;
        double score;
        bool isClean;
    };
    const Forms requestTitle = formsOf(title);
    const Forms requestArtist = formsOf(artist);
    std::vector<Candidate> candidates;
    for (const MusicLibraryFile& file : cache.files) {
        const auto [rt, ft] = compared(requestTitle, formsOf(file.title));
        const auto [ra, fa] = compared(requestArtist, formsOf(file.artist));
        const bool isClean = hasAny(file, clean);
        const bool isExplicit = hasAny(file, explicitWords);
        // Explicit files are dropped before scoring, even when they also carry a clean keyword.
        if (cleanOnly && isExplicit)
            continue;
        // Equal forms score 1.0 without a similarity; two empty forms count as equal.
        if (ft == rt && fa == ra) {
            candidates.push_back({&file, 1.0, isClean});
            continue;
        }
        const double titleSimilarity = similarity(rt, ft, 0.4);
        const double artistSimilarity = similarity(ra, fa, 0.25);
        // The artist term adds at most 0.4, so a file needs title similarity of at least 0.5 to
        // reach 0.7. A title under its 0.4 threshold gives 0 and caps the score at 0.4. Title 0.9
        // with artist 0.5 scores 0.54 + 0.2 = 0.74 and is kept.
        const double score = artistSimilarity * 0.4 + titleSimilarity * 0.6;
        if (score >= 0.7)
            candidates.push_back({&file, score, isClean});
    }
    // Stable sorting keeps cache order among equal scores; clean files go first only when
    // cleanOnly is set.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [cleanOnly](const Candidate& x, const Candidate& y) {
                         if (cleanOnly && x.isClean != y.isClean)
                             return x.isClean;
                         return x.score > y.score;
                     });
    QList<MusicLibraryFile> result;
    // A limit of zero or less yields an empty list; the chosen files are copied out of the cache.
    for (qsizetype i = 0; i < std::min<qsizetype>(limit, static_cast<qsizetype>(candidates.size())); ++i)
        result.append(*candidates[static_cast<std::size_t>(i)].file);
    return result;
}

} // namespace velmor::bench
