#include "platform/style/PathText.h"

#include <QFontMetrics>
#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);
constexpr QChar zeroWidthJoiner(0x200D);
constexpr qsizetype longestExtension = 8;

// A name with a right-to-left letter, or with formatting of its own, gets an isolate, so that
// its direction stays inside it; any other name reads the same without one.
bool needsIsolate(QStringView name) {
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Where a file's extension starts: the dot before a few Latin letters and digits that end a
// name with more before them; -1 when the name has none.
qsizetype extensionStart(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot + 1 == name.size() || name.size() - dot - 1 > longestExtension)
        return -1;
    for (const QChar c : name.mid(dot + 1)) {
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return -1;
    }
    return dot;
}

// A piece of a path laid out part by part: the slashes and a last part's extension between
// the isolated names. `isolated` tells whether any name needed an isolate.
QString laidOut(QStringView piece, bool endsPath, bool& isolated) {
    QString out;
    const auto name = [&](QStringView part) {
        if (needsIsolate(part)) {
            isolated = true;
            out += firstStrongIsolate + part.toString() + popDirectionalIsolate;
        } else {
            out += part;
        }
    };
    const QList<QStringView> parts = piece.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += u'/';
        const QStringView part = parts[i];
        const qsizetype extension = endsPath && i + 1 == parts.size() ? extensionStart(part) : -1;
        if (extension > 0) {
            name(part.left(extension));
            out += part.mid(extension);
        } else {
            name(part);
        }
    }
    return out;
}

QString wholeLine(const QString& line, bool isolated) {
    return isolated ? leftToRightIsolate + line + popDirectionalIsolate : line;
}

bool joins(QChar c) {
    const QChar::JoiningType type = c.joiningType();
    return type == QChar::Joining_Dual || type == QChar::Joining_Causing;
}

bool joinsBack(QChar c) {
    const QChar::JoiningType type = c.joiningType();
    return type == QChar::Joining_Dual || type == QChar::Joining_Right || type == QChar::Joining_Causing;
}

} // namespace

QString pathText(const QString& path) {
    bool isolated = false;
    const QString line = laidOut(path, true, isolated);
    return wholeLine(line, isolated);
}

QString elidedPathText(const QString& path, const QFontMetrics& metrics, int width) {
    const QString whole = pathText(path);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    QList<qsizetype> glyphs; // where each glyph of the path starts, and its end
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, path);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        glyphs.append(at);
    const qsizetype count = glyphs.size() - 1;
    // `kept` glyphs of the path, half from its start and half from its end, around "…"; a
    // joining letter cut from its neighbour keeps its joined form, as an eliding label has it.
    const auto shortened = [&](qsizetype kept) {
        const qsizetype leftEnd = glyphs[(kept + 1) / 2];
        const qsizetype rightStart = glyphs[count - kept / 2];
        QString left = path.left(leftEnd);
        QString right = path.mid(rightStart);
        if (!left.isEmpty() && joins(left.back()) && joinsBack(path.at(leftEnd)))
            left += zeroWidthJoiner;
        if (!right.isEmpty() && rightStart > 0 && joins(path.at(rightStart - 1)) && joinsBack(right.front()))
            right.prepend(zeroWidthJoiner);
        bool isolated = false;
        const QString line = laidOut(left, false, isolated) + u"…"_s + laidOut(right, true, isolated);
        return wholeLine(line, isolated);
    };
    // The most glyphs that fit; the widths grow with them, so halving the range finds it.
    qsizetype fits = -1;
    for (qsizetype low = 0, high = count - 1; low <= high;) {
        const qsizetype kept = (low + high) / 2;
        if (metrics.horizontalAdvance(shortened(kept)) <= width) {
            fits = kept;
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    return fits < 0 ? QString() : shortened(fits);
}

} // namespace velmor::style
