#pragma once

#include "platform/files/AtomicFile.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <memory>

namespace velmor {

namespace files {
class OpenFile;
}

// Writes "MusicLibraryCache.json" as a scan produces it, one file's text after another in
// scan order: the file list first, the cache's own fields (known only at the end) after it.
// The new file replaces the previous one only when finish succeeds, so an abandoned or
// failed write leaves the old library's file. One thread at a time.
class MusicLibraryCacheFileWriter {
public:
    explicit MusicLibraryCacheFileWriter(const QString& path);

    // Appends one file's JSON object (cachetext::appendFileText); returns the offset in the
    // file at which the object starts, or -1 once writing has failed.
    qint64 append(QByteArrayView fileText);
    // The same for a text whose artwork lies in another file: the text up to `gap`, then
    // `length` bytes of `descriptor` from `offset` (copied by the system), then the rest.
    qint64 append(QByteArrayView fileText, qsizetype gap, int descriptor, qint64 offset, qint64 length);

    // Writes the cache's own fields. Returns the whole new content, open for reading (what
    // the new library's artwork refers to, whatever becomes of the commit); nothing when
    // it could not be written whole.
    std::shared_ptr<const files::OpenFile> finish(const QString& libraryPath, const QDateTime& lastScanned,
                                                  qint64 totalFiles);
    // Replaces the previous file with the finished one; a failure (this one, or any earlier
    // one of the writing) leaves the previous file.
    files::WriteResult commit();

private:
    files::AtomicFileWriter file_;
    qint64 written_ = 0;
    qint64 files_ = 0;
    bool ok_ = true;
};

} // namespace velmor
