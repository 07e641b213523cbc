#include "workspace/PlaylistExportService.h"

#include "platform/errors/DomainError.h"
#include "platform/files/AtomicFile.h"
#include "platform/log/Log.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

bool holdsLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// A CSV field, quoted when it holds a separator, a quote or a line break. A carriage
// return is quoted as well: spreadsheet readers end a row on it.
QString csvField(const QString& value) {
    if (!value.contains(u',') && !value.contains(u'"') && !holdsLineBreak(value)) {
        return value;
    }
    QString quoted = value;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' % quoted % u'"';
}

// Whole seconds with the fraction dropped; 0 without a length or for one that is not a
// finite number of seconds a 64-bit integer can hold.
qint64 wholeSeconds(const std::optional<double>& duration) {
    if (!duration || !std::isfinite(*duration) ||
        std::fabs(*duration) >= static_cast<double>(std::numeric_limits<qint64>::max())) {
        return 0;
    }
    return static_cast<qint64>(*duration);
}

// Text for an info line, where a line break would end the entry early: each CR LF pair,
// CR or LF becomes one blank.
QString singleLine(QString text) {
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString visibleLineBreaks(QString text) {
    text.replace(u'\r', u"\\r"_s);
    text.replace(u'\n', u"\\n"_s);
    return text;
}

// The platform's error for a file that could not be written.
const QString fileWriteErrorDomain = u"NSCocoaErrorDomain"_s;
constexpr int fileWriteUnknownError = 512;

// Writes the whole text through a temporary file in the destination's folder that then
// replaces the destination, so a failure never leaves a partial or emptied file.
void writeWhole(const QString& text, const QString& destination) {
    const files::WriteResult result = files::writeFileAtomically(destination, text.toUtf8());
    if (!result) {
        throw DomainError(fileWriteErrorDomain, fileWriteUnknownError,
                          u"The file \u201C"_s % QFileInfo(destination).fileName() %
                              u"\u201D couldn\u2019t be saved: "_s % result.error,
                          {{u"NSFilePath"_s, destination}});
    }
}

} // namespace

void PlaylistExportService::exportCSV(const QList<MusicLibraryFile>& files, const QString& destination) {
    QString text = u"Title,Artist,Album,File Path,Duration,BPM\n"_s;
    for (const MusicLibraryFile& file : files) {
        text += csvField(file.title) % u',' % csvField(file.artist) % u',' %
                csvField(file.album.value_or(QString())) % u',' % csvField(file.filePath) % u',' %
                file.formattedDuration() % u',' % (file.bpm ? QString::number(*file.bpm) : QString()) % u'\n';
    }
    writeWhole(text, destination);
}

void PlaylistExportService::exportM3U8(const QList<MusicLibraryFile>& files, const QString& destination) {
    QString text = u"#EXTM3U\n"_s;
    for (const MusicLibraryFile& file : files) {
        if (holdsLineBreak(file.filePath)) {
            logLine(u"⚠️ Left out of the M3U8 playlist, its file path holds a line break: "_s %
                    visibleLineBreaks(file.filePath));
            continue;
        }
        text += u"#EXTINF:"_s % QString::number(wholeSeconds(file.duration)) % u',' %
                singleLine(file.artist) % u" - "_s % singleLine(file.title) % u'\n' % file.filePath % u'\n';
    }
    writeWhole(text, destination);
}

QList<ExportFormat> PlaylistExportService::offeredFormats() {
    return {ExportFormat::csv, ExportFormat::m3u8};
}

QString PlaylistExportService::fileExtension(ExportFormat format) {
    switch (format) {
    case ExportFormat::csv:
        return u"csv"_s;
    case ExportFormat::m3u8:
        return u"m3u8"_s;
    case ExportFormat::serato:
        return u"crate"_s;
    case ExportFormat::rekordbox:
        return u"xml"_s;
    }
    return {};
}

QList<MusicLibraryFile> PlaylistExportService::chosenFiles(const QList<SongMatch>& matches) {
    QList<MusicLibraryFile> files;
    for (const SongMatch& match : matches) {
        if (match.selectedFile && !match.isSkipped) {
            files.append(*match.selectedFile);
        }
    }
    return files;
}

QString PlaylistExportService::proposedFileName(const QString& eventName, ExportFormat format) {
    QString name = eventName;
    name.replace(u'/', u'-');
    name.replace(QChar(u'\0'), u'-');
    return name % u'.' % fileExtension(format);
}

void PlaylistExportService::exportPlaylist(ExportFormat format, const QList<MusicLibraryFile>& files,
                                           const QString& destination) {
    try {
        switch (format) {
        case ExportFormat::csv:
            exportCSV(files, destination);
            break;
        case ExportFormat::m3u8:
            exportM3U8(files, destination);
            break;
        case ExportFormat::serato:
        case ExportFormat::rekordbox:
            throw DomainError(u"PlaylistExportService"_s, 0,
                              u"There is no writer for the format \u201C"_s % rawValue(format) %
                                  u"\u201D."_s);
        }
    } catch (const DomainError& error) {
        logLine(u"❌ Export failed: "_s % error.localizedDescription());
        throw;
    }
    logLine(u"✅ Exported playlist to: "_s % destination);
}

} // namespace velmor
