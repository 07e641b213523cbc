#include "platform/style/TextStart.h"

#include <QTextBoundaryFinder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor::style {

QString textStart(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    // Whether a place is between glyphs depends on the characters on either side of it, so a
    // few beyond the cut are looked at; the rest of the text is never read.
    constexpr qsizetype context = 32;
    const QString around = text.left(length + context);
    QTextBoundaryFinder glyphs(QTextBoundaryFinder::Grapheme, around);
    glyphs.setPosition(length);
    const qsizetype cut = glyphs.isAtBoundary() ? length : glyphs.toPreviousBoundary();
    return text.left(std::max<qsizetype>(cut, 0));
}

QString readableStart(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    return textStart(text, length) + u"…"_s;
}

} // namespace velmor::style
