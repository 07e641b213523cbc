/*
 * Shared playlist text rules as stateless static helpers, so they can be called in any order.
 * csvField guards formula-like text and then quotes it when needed. m3uEntry builds each entry
 * from wholeSeconds and singleLine, refuses a path holding a line break (holdsLineBreak), and logs
 * that path through visibleLineBreaks. writeFile hands the UTF-8 bytes to the atomic write and
 * turns its failure into a thrown DomainError.
 */
#include "library/PlaylistText.h"

#include "platform/errors/DomainError.h"
#include "platform/files/AtomicFile.h"
#include "platform/log/Log.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Only the first UTF-16 unit is looked at; an empty value is never a formula, so an empty field
// stays empty.
bool startsLikeFormula(const QString& value) {
    if (value.isEmpty())
        return false;
    const char16_t first = value.front().unicode();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

// The platform's error for a file that could not be written.
const QString fileWriteErrorDomain = u"NSCocoaErrorDomain"_s;
constexpr int fileWriteUnknownError = 512;

} // namespace

// Neither replacement brings in a CR or LF, so the order of the two does not matter: "a\r\nb"
// becomes the eight characters a\r\nb.
QString PlaylistText::visibleLineBreaks(QString text) {
    text.replace(u'\r', u"\\r"_s);
    text.replace(u'\n', u"\\n"_s);
    return text;
}

bool PlaylistText::holdsLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

QString PlaylistText::m3uHeader() {
    return u"#EXTM3U\n"_s;
}

QString PlaylistText::m3uEntry(const MusicLibraryFile& file) {
    // The path is written as stored, not passed through singleLine, so a break in it would split
    // the entry; the whole entry is dropped instead.
    if (holdsLineBreak(file.filePath)) {
        logLine(u"⚠️ Left out of the M3U8 playlist, its file path holds a line break: "_s %
                visibleLineBreaks(file.filePath));
        return {};
    }
    // A duration of 215.9 gives "#EXTINF:215,Artist - Title", a line feed, the path and a line
    // feed; no usable duration gives 0.
    return u"#EXTINF:"_s % QString::number(wholeSeconds(file.duration).value_or(0)) % u',' %
           singleLine(file.artist) % u" - "_s % singleLine(file.title) % u'\n' % file.filePath % u'\n';
}

QString PlaylistText::csvField(const QString& value) {
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B
    // becomes "'=A1,B" and -5 becomes '-5.
    const QString guarded = startsLikeFormula(value) ? u'\'' + value : value;
    if (!guarded.contains(u',') && !guarded.contains(u'"') && !holdsLineBreak(guarded))
        return guarded;
    QString quoted = guarded;
    // Inner quotes are doubled: say "hi" becomes "say ""hi""".
    quoted.replace(u'"', u"\"\""_s);
    return u'"' % quoted % u'"';
}

QString PlaylistText::singleLine(QString text) {
    // The CR LF pair is replaced first, so it yields one blank rather than two: "a\r\nb" becomes
    // "a b".
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

std::optional<qint64> PlaylistText::wholeSeconds(const std::optional<double>& duration) {
    // 2^63 is exactly representable; every double below it in magnitude truncates into range.
    constexpr double limit = 9223372036854775808.0;
    // NaN and infinities are refused. 2^63 itself does not fit in qint64, hence >=, while -2^63
    // does, hence the strict <. A value such as -1.7 truncates to -1.
    if (!duration || !std::isfinite(*duration) || *duration >= limit || *duration < -limit)
        return std::nullopt;
    return static_cast<qint64>(*duration);
}

void PlaylistText::writeFile(const QString& text, const QString& destination) {
    const files::WriteResult result = files::writeFileAtomically(destination, text.toUtf8());
    if (!result) {
        // The message names only the file, while the full destination travels under "NSFilePath".
        throw DomainError(fileWriteErrorDomain, fileWriteUnknownError,
                          u"The file \u201C"_s % QFileInfo(destination).fileName() %
                              u"\u201D couldn\u2019t be saved: "_s % result.error,
                          {{u"NSFilePath"_s, destination}});
    }
}

} // namespace velmor
