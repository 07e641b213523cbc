#pragma once

#include <QString>
#include <utility>

namespace velmor::matching {

// The texts the song matcher compares: a title or an artist normalised (lower-cased,
// diacritics folded, only a-z, digits and white space kept, blanks and tabs trimmed), and,
// for a text that holds more than that, the form that keeps every script's letters.

QString normalizeForMatching(const QString& text);
// The same steps keeping the letters and digits of every script, case-folded: full-width and
// half-width forms (the ideographic space among them) become the usual characters, the marks
// all scripts share (accents, Arabic vowel points), the Hebrew points and cantillation marks and
// the Arabic tatweel fold away, a script's own marks (the vowel signs of Indic scripts) and the
// kana voicing marks stay with its letters, and the result is composed again.
QString normalizeKeepingScripts(const QString& text);
// The text has letters and normalizeForMatching keeps none of them.
bool losesItsLetters(const QString& text);
// The normalised forms by which a pair of texts (the two titles, or the two artists) is
// compared, for equality and similarity alike: the a-z forms, or the forms that keep every
// script's letters where one text loses all its letters to the a-z form, holds a letter of a
// script other than Latin (which that form drops) or is digits without letters that the a-z
// form does not keep whole (２０１９). So two titles in two other scripts are not
// both empty, and equal, and two titles that share only their Latin words ("밤하늘 (feat. Mira)",
// "별 (feat. Mira)") are not one; Latin letters beyond a-z (ß, ø, ł) keep the a-z comparison.
std::pair<QString, QString> comparedForms(const QString& a, const QString& b);

// How much of a text the matcher reads: its first comparedLength characters. Far more than the
// longest song title or artist tag ever released (a few hundred characters), so every real text
// is compared whole; a guest's title can be a megabyte, which normalising alone would take
// seconds over (decomposing a script's letters one by one), on the main thread. Two texts this
// long are compared in a few milliseconds.
inline constexpr qsizetype comparedLength = 1000;
// The text's first comparedLength characters, never half of one beyond the basic plane; the text
// itself when it is no longer.
QString comparedStart(const QString& text);

// A text's two normalised forms, of its compared start; an ASCII text has one, as both.
// comparedByEveryScript: the text's pairs are compared by the forms keeping every script (see
// comparedForms). Two texts alike in their compared starts are alike.
struct TextForms {
    QString latin;
    QString everyScript;
    bool losesItsLetters = false;
    bool comparedByEveryScript = false;
};
TextForms formsOf(const QString& text);

} // namespace velmor::matching
