/*
 * Turns chosen library files into playlist text and hands it to PlaylistText::writeFile, which
 * writes it for both formats. exportPlaylist is the entry point: it picks a writer by format, logs
 * success or a DomainError, and passes back the files the M3U8 writer could not hold.
 * leftOutDescription turns that list into the message for the DJ. chosenFiles, proposedFileName
 * and fileExtension prepare the input and the name the save panel proposes.
 */
#include "workspace/PlaylistExportService.h"

#include "library/PlaylistText.h"
#include "platform/errors/DomainError.h"
#include "platform/log/Log.h"
#include "workspace/SongMatchChoice.h"

using namespace Qt::StringLiterals;

namespace velmor {

void PlaylistExportService::exportCSV(const QList<MusicLibraryFile>& files, const QString& destination) {
    QString text = u"Title,Artist,Album,File Path,Duration,BPM\n"_s;
    for (const MusicLibraryFile& file : files) {
        // Each field goes through csvField; a missing album and a missing BPM become empty fields,
        // so every line keeps six columns.
        text += PlaylistText::csvField(file.title) % u',' % PlaylistText::csvField(file.artist) % u',' %
                PlaylistText::csvField(file.album.value_or(QString())) % u',' %
                PlaylistText::csvField(file.filePath) % u',' % file.formattedDuration() % u',' %
                (file.bpm ? QString::number(*file.bpm) : QString()) % u'\n';
    }
    PlaylistText::writeFile(text, destination);
}

QList<MusicLibraryFile> PlaylistExportService::exportM3U8(const QList<MusicLibraryFile>& files,
                                                          const QString& destination) {
    QString text = PlaylistText::m3uHeader();
    QList<MusicLibraryFile> leftOut;
    for (const MusicLibraryFile& file : files) {
        const QString entry = PlaylistText::m3uEntry(file);
        // An empty entry marks a file m3uEntry cannot write. It is recorded here, and appending
        // the empty string adds nothing to the text.
        if (entry.isEmpty())
            leftOut.append(file);
        text += entry;
    }
    PlaylistText::writeFile(text, destination);
    return leftOut;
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
    // Reached only for a value outside the four enumerators; the extension is then empty.
    return {};
}

QList<MusicLibraryFile> PlaylistExportService::chosenFiles(const QList<SongMatch>& matches) {
    QList<MusicLibraryFile> files;
    for (const SongMatch& match : matches) {
        // Matches with no chosen file add nothing, so the result can be shorter than the list of
        // matches.
        if (std::optional<MusicLibraryFile> file = chosenFile(match))
            files.append(std::move(*file));
    }
    return files;
}

QString PlaylistExportService::proposedFileName(const QString& eventName, ExportFormat format) {
    QString name = eventName;
    // For "Gala/After" and csv the result is "Gala-After.csv"; every other character passes
    // unchanged.
    name.replace(u'/', u'-');
    name.replace(QChar(u'\0'), u'-');
    return name % u'.' % fileExtension(format);
}

QList<MusicLibraryFile> PlaylistExportService::exportPlaylist(ExportFormat format,
                                                              const QList<MusicLibraryFile>& files,
                                                              const QString& destination) {
    QList<MusicLibraryFile> leftOut;
    try {
        switch (format) {
        case ExportFormat::csv:
            exportCSV(files, destination);
            break;
        case ExportFormat::m3u8:
            leftOut = exportM3U8(files, destination);
            break;
        case ExportFormat::serato:
        case ExportFormat::rekordbox:
            // Formats without a writer throw inside the try, so the same catch logs them before
            // they reach the caller; offeredFormats leaves them out of the menu.
            throw DomainError(u"PlaylistExportService"_s, 0,
                              u"There is no writer for the format \u201C"_s % rawValue(format) %
                                  u"\u201D."_s);
        }
    } catch (const DomainError& error) {
        // Only DomainError is caught and logged here; any other exception passes through without a
        // log line. The success line is written only when nothing was thrown.
        logLine(u"❌ Export failed: "_s % error.localizedDescription());
        throw;
    }
    logLine(u"✅ Exported playlist to: "_s % destination);
    return leftOut;
}

QString PlaylistExportService::leftOutDescription(const QList<MusicLibraryFile>& leftOut) {
    if (leftOut.isEmpty())
        return {};
    const QString first = PlaylistText::visibleLineBreaks(leftOut.first().filePath);
    // One file gets a singular sentence. For three files the text counts 3 and quotes only the
    // first path, with its line breaks made visible.
    if (leftOut.size() == 1)
        return u"The playlist was written, but 1 chosen file was left out because its path holds a line "
               "break: \u201C"_s %
               first % u"\u201D."_s;
    return u"The playlist was written, but "_s % QString::number(leftOut.size()) %
           u" chosen files were left out because their paths hold a line break. The first: \u201C"_s % first %
           u"\u201D."_s;
}

} // namespace velmor
