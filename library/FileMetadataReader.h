#pragma once

#include "library/MusicLibraryFile.h"
#include "platform/tags/AudioMetadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <ctime>
#include <optional>

namespace velmor {

struct FileReadResult {
    // The record; its artwork is `picture`, kept apart so that it can go straight from the
    // tag reader into the cache file.
    MusicLibraryFile file;
    std::optional<tags::Picture> picture; // the last artwork item of the file
    QStringList logLines;                 // the artwork lines, in the order the file's items gave them
    // The system's error number of the first failed call on the file (its attributes, its
    // opening, a read); 0 when none failed.
    int error = 0;
};

// One library record for an audio file, from its attributes and tags; always a record:
// what cannot be read keeps its default (title: the file name without extension, artist
// "Unknown Artist", size 0, modified now). The path must be UTF-8 (the scan passes over
// others), so that the record's path names the file. The file is only ever opened for
// reading. Pure: safe on any thread.
FileReadResult readFileMetadata(const QByteArray& nativePath);

// A file's time (modification or change) as the library keeps it (milliseconds, UTC);
// nothing when it lies outside what a date can hold.
std::optional<QDateTime> fileDate(const timespec& time);

// Whether a length the tag reader reports can be a file's: a finite number of seconds, not
// negative, and not beyond a week. Others (a counter that overflowed, a damaged header)
// are stored as an unknown length.
bool isPlausibleDuration(double seconds);

// The artwork of the audio file at `nativePath` as a scan found it (`size` bytes), read
// from the file again when asked: the last picture among its tags.
ArtworkData artworkInAudioFile(const QByteArray& nativePath, qsizetype size);

// The log line of a file's artwork.
QString artworkLine(const QString& title, qsizetype bytes);

} // namespace velmor
