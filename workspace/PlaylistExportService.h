#pragma once

#include "library/ExportFormat.h"
#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"

#include <QList>
#include <QString>

namespace velmor {

// Writes the DJ's chosen files of an event as a playlist for DJ software. Holds no state:
// every operation takes what it needs and keeps nothing between calls.
class PlaylistExportService {
public:
    PlaylistExportService() = delete;

    // Writes the event export CSV ("Title,Artist,Album,File Path,Duration,BPM" and one line
    // per file) to `destination`, replacing any file there in one step. Throws the write's
    // DomainError; a failed write leaves the destination as it was.
    static void exportCSV(const QList<MusicLibraryFile>& files, const QString& destination);

    // Writes the event export M3U8 ("#EXTM3U", then an info line and a path line per file)
    // the same way. A file whose path holds a line break cannot be written as one entry and
    // is left out with a warning line; line breaks in titles and artists become blanks.
    // Returns the files left out, in queue order.
    static QList<MusicLibraryFile> exportM3U8(const QList<MusicLibraryFile>& files,
                                              const QString& destination);

    // The formats that have a writer, in the order the Export menu offers them.
    static QList<ExportFormat> offeredFormats();

    // The file extension of a format, without the dot.
    static QString fileExtension(ExportFormat format);

    // The chosen files of the matches in queue order (workspace/SongMatchChoice.h): the
    // selected file of every match that has one. A file chosen for two requests is taken twice.
    static QList<MusicLibraryFile> chosenFiles(const QList<SongMatch>& matches);

    // The name the save panel proposes: the event's name with "/" and NUL (which no file
    // name may hold) replaced by "-", ".", and the format's extension.
    static QString proposedFileName(const QString& eventName, ExportFormat format);

    // Runs the format's writer and logs the outcome; a failure is logged and rethrown so
    // the caller can tell the DJ. Returns the chosen files the format could not hold.
    static QList<MusicLibraryFile> exportPlaylist(ExportFormat format, const QList<MusicLibraryFile>& files,
                                                  const QString& destination);

    // What the DJ is told of files an export left out (none: empty).
    static QString leftOutDescription(const QList<MusicLibraryFile>& leftOut);
};

} // namespace velmor
