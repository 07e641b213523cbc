#include "library/FileMetadataReader.h"

#include "platform/tags/AudioMetadata.h"

#include <QFile>
#include <QTimeZone>
#include <cmath>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QString artworkLine(const QString& title, qsizetype bytes) {
    return u"✅ Found artwork for '"_s + title + u"' ("_s + QString::number(bytes) + u" bytes)"_s;
}

} // namespace

FileReadResult readFileMetadata(const QByteArray& nativePath) {
    FileReadResult result;
    MusicLibraryFile& file = result.file;
    file.id = MusicLibraryFile::makeId(nativePath);
    file.filePath = QFile::decodeName(nativePath);
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray nativeName = nativePath.mid(slash + 1);
    file.fileName = QFile::decodeName(nativeName);

    struct stat info {};
    if (::stat(nativePath.constData(), &info) == 0) {
        file.fileSize = static_cast<qint64>(info.st_size);
        file.lastModified = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(info.st_mtim.tv_sec) * 1000 +
                                                               info.st_mtim.tv_nsec / 1000000,
                                                           QTimeZone::utc());
    } else {
        file.fileSize = 0;
        file.lastModified = QDateTime::currentDateTimeUtc();
    }

    // The name without its last extension.
    const qsizetype dot = file.fileName.lastIndexOf(u'.');
    file.title = dot > 0 ? file.fileName.left(dot) : file.fileName;
    file.artist = u"Unknown Artist"_s;

    const tags::AudioMetadata metadata = tags::readAudioMetadata(nativePath);
    for (const tags::MetadataItem& item : metadata.items) {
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
                file.artworkData = *item.dataValue;
                result.logLines.append(artworkLine(file.title, item.dataValue->size()));
            }
        }
    }
    // A length that is not a finite number cannot be stored in the cache file; kept, it
    // would lose the whole library file, so it counts as unknown.
    if (metadata.duration && std::isfinite(*metadata.duration))
        file.duration = *metadata.duration;
    return result;
}

OrderedMetadataReader::OrderedMetadataReader(QByteArrayList paths, int threads, int window)
    : paths_(std::move(paths)), promises_(static_cast<std::size_t>(paths_.size())), window_(window),
      threads_(std::max(1, threads)) {
    futures_.reserve(promises_.size());
    for (auto& promise : promises_)
        futures_.push_back(promise.future());
    pool_.setMaxThreadCount(threads_);
    for (int i = 0; i < threads_; ++i)
        pool_.start([this] { work(); });
}

OrderedMetadataReader::~OrderedMetadataReader() {
    stopping_ = true;
    window_.release(threads_);
    pool_.waitForDone();
    // Promises never started are cancelled by their destructors; nobody waits on them.
}

void OrderedMetadataReader::work() {
    const auto count = static_cast<qsizetype>(promises_.size());
    while (true) {
        window_.acquire();
        if (stopping_)
            return;
        const qsizetype index = next_.fetch_add(1);
        if (index >= count) {
            window_.release();
            return;
        }
        QPromise<FileReadResult>& promise = promises_[static_cast<std::size_t>(index)];
        promise.start();
        promise.addResult(readFileMetadata(paths_.at(index)));
        promise.finish();
    }
}

QFuture<FileReadResult> OrderedMetadataReader::result(qsizetype index) {
    window_.release();
    return futures_[static_cast<std::size_t>(index)];
}

} // namespace velmor
