#pragma once

#include "library/ArtworkData.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor {

// One audio file of the library with its tags. A plain value: equal when all eleven
// fields are equal (duration by floating-point equality, dates by instant, artwork byte
// for byte). The artwork is where it lies (ArtworkData) until it is shown.
struct MusicLibraryFile {
    // Base64 of the path's UTF-8 bytes; a random UUID only when the path has no UTF-8 form.
    QString id;
    QString filePath;
    QString fileName;
    QString title;
    QString artist;
    std::optional<QString> album;
    std::optional<double> duration; // seconds
    std::optional<qint64> bpm;      // carried and shown, never filled by the scanner
    qint64 fileSize = 0;            // bytes
    QDateTime lastModified;
    std::optional<ArtworkData> artworkData; // the embedded cover image as stored in the file

    friend bool operator==(const MusicLibraryFile&, const MusicLibraryFile&) = default;

    // The length as "m:ss" (minutes unpadded, no hours field), "Unknown" without a duration.
    QString formattedDuration() const;

    // The id every builder of a record derives from a path: from the path's bytes as the
    // file system holds them, or from a path that is already text.
    static QString makeId(const QByteArray& pathBytes);
    static QString makeId(const QString& path);
};

size_t qHash(const MusicLibraryFile& file, size_t seed = 0);

// The stored JSON form (library cache file): field names as keys, dates as seconds since
// 2001-01-01, artwork as Base64, absent optionals left out. The encoder fails (nothing)
// for a duration that is not a finite number, which JSON cannot hold.
std::optional<QJsonObject> toJson(const MusicLibraryFile& file);
std::optional<MusicLibraryFile> musicLibraryFileFromJson(const QJsonObject& object);

} // namespace velmor
