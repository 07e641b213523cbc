#include "library/SongMatchText.h"

#include <QList>
#include <algorithm>

namespace velmor::matching {

namespace {

// White space as the regular expression class \s knows it: tab, line feed, form feed,
// carriage return and every Unicode separator.
bool isRegexSpace(char32_t code) {
    if (code == u'\t' || code == u'\n' || code == u'\f' || code == u'\r')
        return true;
    const QChar::Category category = QChar::category(code);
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
    return (code >= u'a' && code <= u'z') || (code >= u'0' && code <= u'9') || isRegexSpace(code);
}

// Kept when every script counts. The marks that fold away have gone before; the marks left
// belong to a script and spell its letters.
bool isKeptInEveryScript(char32_t code) {
    return QChar::isLetter(code) || QChar::isDigit(code) || QChar::isMark(code) || isRegexSpace(code);
}

// The kana voicing marks (dakuten, handakuten) share the Inherited script with the accents, but
// they make another word: ハート is not パート.
bool isKanaVoicingMark(char32_t code) {
    return code == 0x3099 || code == 0x309A;
}

// A mark that folds away like an accent: one all scripts share (accents, Arabic vowel points),
// or a Hebrew point or cantillation mark, which Hebrew is written with and without alike.
bool isFoldedMark(char32_t code) {
    if (!QChar::isMark(code) || isKanaVoicingMark(code))
        return false;
    const QChar::Script script = QChar::script(code);
    return script == QChar::Script_Inherited || script == QChar::Script_Hebrew;
}

// The Arabic tatweel only stretches a word where it is written; سـلام is سلام.
constexpr char32_t tatweel = 0x0640;

// A full-width or half-width form (Latin letters and digits typed on an East Asian keyboard,
// the ideographic space, half-width kana), which stands for its usual character.
bool isWidthForm(QChar ch) {
    const char16_t code = ch.unicode();
    if (code != 0x3000 && (code < 0xFF00 || code > 0xFFEF))
        return false;
    const QChar::Decomposition tag = ch.decompositionTag();
    return tag == QChar::Wide || tag == QChar::Narrow;
}

QString widthFolded(const QString& text) {
    if (std::none_of(text.cbegin(), text.cend(), isWidthForm))
        return text;
    QString folded;
    folded.reserve(text.size());
    for (QChar ch : text) {
        if (isWidthForm(ch))
            folded.append(ch.decomposition());
        else
            folded.append(ch);
    }
    return folded;
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
}

bool hasLatinLetter(const QString& normalised) {
    return std::any_of(normalised.cbegin(), normalised.cend(),
                       [](QChar ch) { return ch.unicode() >= u'a' && ch.unicode() <= u'z'; });
}

// The letters of a form keeping every script: whether it has any, and whether any is of a script
// other than Latin, which the a-z form drops whole; and whether it has a digit.
struct Letters {
    bool any = false;
    bool ofOtherScript = false;
    bool digit = false;
};

Letters lettersOf(const QString& text) {
    Letters letters;
    for (const uint code : text.toUcs4()) {
        if (QChar::isDigit(code))
            letters.digit = true;
        if (!QChar::isLetter(code))
            continue;
        letters.any = true;
        const QChar::Script script = QChar::script(code);
        if (script != QChar::Script_Latin && script != QChar::Script_Common &&
            script != QChar::Script_Inherited) {
            letters.ofOtherScript = true;
            break;
        }
    }
    return letters;
}

QString trimmedBlanksAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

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
    return trimmedBlanksAndTabs(kept);
}

QString normalizeKeepingScripts(const QString& text) {
    // Lower-cased, then case-folded: lower-casing alone leaves a word's final sigma apart from
    // the sigma a capital becomes (ΕΝΑΣ, Ένας), and folding alone leaves İ a capital.
    const QList<uint> decomposed =
        widthFolded(text).toLower().toCaseFolded().normalized(QString::NormalizationForm_D).toUcs4();
    QString kept;
    kept.reserve(decomposed.size());
    for (const uint code : decomposed) {
        if (code != tatweel && !isFoldedMark(code) && isKeptInEveryScript(code))
            kept.append(QChar::fromUcs4(code));
    }
    // Composed again, so that a Hangul syllable is one character, as it was typed, and a kana
    // with its voicing mark is the one kana (ﾀﾞ, タ with the mark, is ダ).
    return trimmedBlanksAndTabs(kept.normalized(QString::NormalizationForm_C));
}

QString comparedStart(const QString& text) {
    if (text.size() <= comparedLength)
        return text;
    const bool splitsAPair = text.at(comparedLength - 1).isHighSurrogate();
    return text.left(splitsAPair ? comparedLength - 1 : comparedLength);
}

TextForms formsOf(const QString& whole) {
    const QString text = comparedStart(whole);
    TextForms forms{normalizeForMatching(text), {}, false, false};
    if (isAscii(text)) {
        forms.everyScript = forms.latin;
        return forms;
    }
    forms.everyScript = normalizeKeepingScripts(text);
    if (forms.everyScript == forms.latin)
        return forms; // the a-z form dropped no letter: a Latin text, compared as one
    const Letters letters = lettersOf(forms.everyScript);
    forms.losesItsLetters = letters.any && !hasLatinLetter(forms.latin);
    // A text of digits without letters (２０１９) is told apart by its digits, which the a-z form
    // drops when they are not ASCII.
    const bool digitsOnly = !letters.any && letters.digit;
    forms.comparedByEveryScript = forms.losesItsLetters || letters.ofOtherScript || digitsOnly;
    return forms;
}

bool losesItsLetters(const QString& text) {
    return formsOf(text).losesItsLetters;
}

std::pair<QString, QString> comparedForms(const QString& a, const QString& b) {
    TextForms x = formsOf(a);
    TextForms y = formsOf(b);
    if (x.comparedByEveryScript || y.comparedByEveryScript)
        return {std::move(x.everyScript), std::move(y.everyScript)};
    return {std::move(x.latin), std::move(y.latin)};
}

} // namespace velmor::matching
