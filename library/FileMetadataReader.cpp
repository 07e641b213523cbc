/*
 * Builds a library record for one audio file from its file-system attributes and its tags. It also
 * checks tag-reported lengths and file times before storing them. The only error kept is the first
 * system error number. Artwork is returned alongside the record and can also be fetched again
 * later through a reader keyed by size and path.
 */
#include "library/FileMetadataReader.h"

#include <QFile>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// One week in seconds (604800), the longest length accepted.
constexpr double longestDuration = 7.0 * 24 * 60 * 60;

} // namespace

QString artworkLine(const QString& title, qsizetype bytes) {
    return u"✅ Found artwork for '"_s + title + u"' ("_s + QString::number(bytes) + u" bytes)"_s;
}

bool isPlausibleDuration(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 && seconds <= longestDuration;
}

// The upper bound leaves room for the added milliseconds. Nanoseconds are truncated, so tv_sec=1
// with tv_nsec=999999999 gives 1999 ms.
std::optional<QDateTime> fileDate(const timespec& time) {
    // The milliseconds must fit a 64-bit count.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 - 1;
    const auto seconds = static_cast<qint64>(time.tv_sec);
    if (seconds > limit || seconds < -limit)
        return std::nullopt;
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(seconds * 1000 + time.tv_nsec / 1000000, QTimeZone::utc());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

ArtworkData artworkInAudioFile(const QByteArray& nativePath, qsizetype size) {
    // The key joins the size and the Base64 of the raw path, for example "5120:" followed by the
    // encoded path, so that two files differing only in size or path get different keys.
    return ArtworkData::readBy(QString::number(size) + u':' + QString::fromLatin1(nativePath.toBase64()),
                               size, [nativePath]() -> std::optional<QByteArray> {
                                   // The last picture wins, as it did in the scan.
                                   const tags::AudioMetadata metadata = tags::readAudioMetadata(nativePath);
                                   // Walking backwards returns the last item that carries data,
                                   // whatever its key.
                                   for (auto item = metadata.items.crbegin(); item != metadata.items.crend();
                                        ++item) {
                                       if (item->dataValue)
                                           return item->dataValue->toByteArray();
                                   }
                                   return std::nullopt;
                               });
}

FileReadResult readFileMetadata(const QByteArray& nativePath) {
    FileReadResult result;
    MusicLibraryFile& file = result.file;
    file.id = MusicLibraryFile::makeId(nativePath);
    file.filePath = QFile::decodeName(nativePath);
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole path as the name.
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray nativeName = nativePath.mid(slash + 1);
    file.fileName = QFile::decodeName(nativeName);

    struct stat info {};
    // errno is read right after stat, before the tag reader can overwrite it.
    const bool attributes = ::stat(nativePath.constData(), &info) == 0;
    if (!attributes)
        result.error = errno;
    file.fileSize = attributes ? static_cast<qint64>(info.st_size) : 0;
    const std::optional<QDateTime> modified = attributes ? fileDate(info.st_mtim) : std::nullopt;
    file.lastModified = modified ? *modified : QDateTime::currentDateTimeUtc();

    // The name without its last extension.
    const qsizetype dot = file.fileName.lastIndexOf(u'.');
    // dot > 0 keeps a name such as ".mp3" whole, while "a.b.mp3" gives "a.b".
    file.title = dot > 0 ? file.fileName.left(dot) : file.fileName;
    file.artist = u"Unknown Artist"_s;

    tags::AudioMetadata metadata = tags::readAudioMetadata(nativePath);
    // The tag reader's error counts only when stat succeeded, so the first failure is kept.
    if (result.error == 0)
        result.error = metadata.readError;
    for (tags::MetadataItem& item : metadata.items) {
        // A later item with the same key replaces an earlier one; empty text counts.
        if (item.commonKey == tags::commonkey::title) {
            if (item.stringValue)
                file.title = *item.stringValue;
        } else if (item.commonKey == tags::commonkey::artist) {
            if (item.stringValue)
                file.artist = *item.stringValue;
        } else if (item.commonKey == tags::commonkey::albumName) {
            if (item.stringValue)
                file.album = *item.stringValue;
        } else if (item.commonKey == tags::commonkey::artwork) {
            if (item.dataValue) {
                // The line uses the title read so far, which a later title item can still replace.
                result.logLines.append(artworkLine(file.title, item.dataValue->size()));
                // The data is moved out, which is why metadata is non-const. A later artwork item
                // replaces this one.
                result.picture = std::move(item.dataValue);
            }
        }
    }
    // A missing or implausible length leaves the duration at its default.
    if (metadata.duration && isPlausibleDuration(*metadata.duration))
        file.duration = *metadata.duration;
    return result;
}

} // namespace velmor
