/*
 * Streams the cache's JSON into an atomic file writer as a scan goes. The constructor writes the
 * opening text, each append writes a comma and then one file's object, finish writes the closing
 * fields and hands back the new content, and commit swaps the file in. ok_ keeps the first
 * failure, so later appends return -1 and commit reports that failure. written_ counts every byte
 * written so that each append can return its object's offset.
 */
#include "library/MusicLibraryCacheFileWriter.h"

#include "library/MusicLibraryCacheText.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace velmor {

MusicLibraryCacheFileWriter::MusicLibraryCacheFileWriter(const QString& path)
    : file_(path, files::AtomicFileWriter::Durability::handedOver) {
    // The file can be rebuilt by a scan, so the scan does not wait the seconds a gigabyte
    // takes to reach the disk.
    ok_ = file_.write(QByteArrayView(cachetext::opening));
    written_ = static_cast<qint64>(std::strlen(cachetext::opening));
}

qint64 MusicLibraryCacheFileWriter::append(QByteArrayView fileText) {
    // A gap of the whole text and a length of zero skip the copy, and the remaining slice is
    // empty.
    return append(fileText, fileText.size(), -1, 0, 0);
}

qint64 MusicLibraryCacheFileWriter::append(QByteArrayView fileText, qsizetype gap, int descriptor,
                                           qint64 offset, qint64 length) {
    if (!ok_)
        return -1;
    if (files_ > 0) {
        ok_ = file_.write(QByteArrayView(","));
        ++written_;
    }
    const qint64 at = written_;
    ok_ = ok_ && file_.write(fileText.first(gap)) &&
          (length == 0 || file_.copyFrom(descriptor, offset, length)) && file_.write(fileText.sliced(gap));
    // Counts the copied artwork bytes too, so later offsets stay right although those bytes never
    // pass through fileText.
    written_ += fileText.size() + length;
    ++files_;
    return ok_ ? at : -1;
}

std::shared_ptr<const files::OpenFile> MusicLibraryCacheFileWriter::finish(const QString& libraryPath,
                                                                           const QDateTime& lastScanned,
                                                                           qint64 totalFiles) {
    QByteArray closing;
    cachetext::appendClosing(closing, libraryPath, lastScanned, totalFiles);
    ok_ = ok_ && file_.write(closing);
    std::shared_ptr<const files::OpenFile> content = ok_ ? file_.content() : nullptr;
    ok_ = content != nullptr;
    return content;
}

files::WriteResult MusicLibraryCacheFileWriter::commit() {
    if (!ok_)
        return {false, file_.errorString().isEmpty() ? u"Cannot write"_s : file_.errorString()};
    return file_.commit();
}

} // namespace velmor
