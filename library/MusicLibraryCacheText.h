#pragma once

#include "library/MusicLibraryFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The pieces of the text of "MusicLibraryCache.json", so that it can be written while the
// files are still being read: the file list comes first (key order carries no meaning), the
// cache's own fields, known only at the end of a scan, after it.
namespace velmor::cachetext {

inline constexpr char opening[] = "{\"files\":[";

// One file's JSON object (its duration must be a finite number).
void appendFileText(QByteArray& out, const MusicLibraryFile& file);
// Closes the file list and the document with the cache's own fields.
void appendClosing(QByteArray& out, const QString& libraryPath, const QDateTime& lastScanned,
                   qint64 totalFiles);
// About how many bytes the file's text takes.
qsizetype estimatedSize(const MusicLibraryFile& file);

} // namespace velmor::cachetext
