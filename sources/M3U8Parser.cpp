#include "sources/M3U8Parser.h"

#include "platform/tags/AudioFileExtensions.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString separator = u" - "_s;

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// "Artist - Title - Remix" gives "Artist" and "Title - Remix".
ArtistAndTitle splitAtSeparator(QStringView text) {
    const qsizetype at = text.indexOf(separator);
    return {trimBlanks(text.first(at)).toString(), trimBlanks(text.sliced(at + separator.size())).toString()};
}

bool isFolderSeparator(QChar c) {
    // Playlists written on Windows name their folders with backslashes.
    return c == u'/' || c == u'\\';
}

// Whether the text after a name's last dot is a media or playlist extension, in any case: the
// audio files the library reads, other media, and playlists that list playlists. A web
// address's query or fragment after it is no part of it.
bool isMediaExtension(QStringView afterDot) {
    static const QStringList others{u"aac"_s, u"ogg"_s, u"opus"_s, u"wma"_s, u"mp4"_s, u"m3u"_s, u"m3u8"_s};
    const auto end =
        std::find_if(afterDot.begin(), afterDot.end(), [](QChar c) { return c == u'?' || c == u'#'; });
    const QStringView extension = afterDot.first(end - afterDot.begin());
    return tags::audioFileExtensions().contains(extension, Qt::CaseInsensitive) ||
           others.contains(extension, Qt::CaseInsensitive);
}

// The last component of a path, without its extension ("Music/Artist - Song.mp3" gives
// "Artist - Song"). Only a media or playlist extension goes: any other dot is part of the
// name ("Dr. Vale - Still M.I.R.A"); a leading dot does not start an extension.
QStringView fileName(QStringView path) {
    qsizetype end = path.size();
    while (end > 0 && isFolderSeparator(path[end - 1]))
        --end;
    qsizetype begin = end;
    while (begin > 0 && !isFolderSeparator(path[begin - 1]))
        --begin;
    QStringView name = path.sliced(begin, end - begin);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && isMediaExtension(name.sliced(dot + 1)))
        name = name.first(dot);
    return name;
}

// A version-4 UUID in its upper-case text form. The generator is seeded from the system
// once: asking the system for every id would cost most of a large file's read.
QString freshId() {
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    std::array<quint8, 16> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString id(36, Qt::Uninitialized);
    QChar* out = id.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QChar(digits[bytes[i] >> 4]);
        *out++ = QChar(digits[bytes[i] & 0x0F]);
    }
    return id;
}

} // namespace

ArtistAndTitle M3U8Parser::splitArtistAndTitle(const std::optional<QString>& info, QStringView pathLine) {
    if (info && info->contains(separator))
        return splitAtSeparator(*info);
    if (info && !info->isEmpty())
        return {unknownArtist, *info};
    const QStringView name = fileName(pathLine);
    if (name.contains(separator))
        return splitAtSeparator(name);
    if (!name.isEmpty())
        return {unknownArtist, name.toString()};
    return {unknownArtist, info ? *info : pathLine.toString()};
}

QList<M3U8Track> M3U8Parser::parse(QStringView text) {
    static const QString header = u"#EXTM3U"_s;
    static const QString infoPrefix = u"#EXTINF:"_s;

    QList<M3U8Track> tracks;
    std::optional<QString> pendingInfo;
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !isLineBreak(text[lineEnd]))
            ++lineEnd;
        const QStringView line = trimBlanks(text.sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        if (line.isEmpty() || line == header)
            continue;
        if (line.startsWith(infoPrefix)) {
            // Everything after the first comma: the duration and attributes before it go,
            // commas inside the title stay. Without a comma the line changes nothing.
            const qsizetype comma = line.indexOf(u',');
            if (comma >= 0)
                pendingInfo = trimBlanks(line.sliced(comma + 1)).toString();
            continue;
        }
        if (line.startsWith(u'#'))
            continue;

        const ArtistAndTitle names = splitArtistAndTitle(pendingInfo, line);
        tracks.append(M3U8Track{freshId(), names.title, names.artist, line.toString()});
        pendingInfo.reset();
    }
    return tracks;
}

} // namespace velmor
