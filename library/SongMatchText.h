#pragma once

#include <QString>
#include <utility>

namespace velmor::matching {

// The texts the song matcher compares: a title or an artist normalised (lower-cased,
// diacritics folded, only a-z, digits and white space kept, blanks and tabs trimmed), and,
// for a text that holds more than that, the form that keeps every script's letters.

QString normalizeForMatching(const QString& text);
// The same steps keeping the letters and digits of every script: the marks all scripts share
// (accents, the kana voicing marks, Arabic vowel points) fold away, a script's own marks (the
// vowel signs of Indic scripts) stay with its letters, and the result is composed again.
QString normalizeKeepingScripts(const QString& text);
// The text has letters and normalizeForMatching keeps none of them.
bool losesItsLetters(const QString& text);
// The normalised forms by which a pair of texts (the two titles, or the two artists) is
// compared, for equality and similarity alike: the a-z forms, or, where one text loses all its
// letters to them while it has letters of other scripts, the forms that keep every script's
// letters, so that two titles in two other scripts are not both empty, and equal.
std::pair<QString, QString> comparedForms(const QString& a, const QString& b);

// A text's two normalised forms; an ASCII text has one, as both.
struct TextForms {
    QString latin;
    QString everyScript;
    bool losesItsLetters = false;
};
TextForms formsOf(const QString& text);

} // namespace velmor::matching
