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

// Kept when every script counts. A mark all scripts share is a diacritic and has been folded
// away before; the marks left belong to a script and spell its letters.
bool isKeptInEveryScript(char32_t code) {
    return QChar::isLetter(code) || QChar::isDigit(code) || QChar::isMark(code) || isRegexSpace(code);
}

bool isSharedMark(char32_t code) {
    return QChar::isMark(code) && QChar::script(code) == QChar::Script_Inherited;
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
}

bool hasLatinLetter(const QString& normalised) {
    return std::any_of(normalised.cbegin(), normalised.cend(),
                       [](QChar ch) { return ch.unicode() >= u'a' && ch.unicode() <= u'z'; });
}

bool hasLetter(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::any_of(codes.cbegin(), codes.cend(), [](uint code) { return QChar::isLetter(code); });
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
    const QList<uint> decomposed = text.toLower().normalized(QString::NormalizationForm_D).toUcs4();
    QString kept;
    kept.reserve(decomposed.size());
    for (const uint code : decomposed) {
        if (!isSharedMark(code) && isKeptInEveryScript(code))
            kept.append(QChar::fromUcs4(code));
    }
    // Composed again, so that a Hangul syllable is one character, as it was typed.
    return trimmedBlanksAndTabs(kept.normalized(QString::NormalizationForm_C));
}

TextForms formsOf(const QString& text) {
    TextForms forms{normalizeForMatching(text), {}, false};
    if (isAscii(text)) {
        forms.everyScript = forms.latin;
        return forms;
    }
    forms.everyScript = normalizeKeepingScripts(text);
    forms.losesItsLetters = !hasLatinLetter(forms.latin) && hasLetter(forms.everyScript);
    return forms;
}

bool losesItsLetters(const QString& text) {
    return formsOf(text).losesItsLetters;
}

std::pair<QString, QString> comparedForms(const QString& a, const QString& b) {
    TextForms x = formsOf(a);
    TextForms y = formsOf(b);
    if (x.losesItsLetters || y.losesItsLetters)
        return {std::move(x.everyScript), std::move(y.everyScript)};
    return {std::move(x.latin), std::move(y.latin)};
}

} // namespace velmor::matching
