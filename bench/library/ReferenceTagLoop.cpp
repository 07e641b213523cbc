/*
 * Reads the tags of every path on a pool of threads and reduces each record to a hash digest, also
 * totalling the artwork bytes. Each worker claims the next index from a shared atomic counter, so
 * each path is read once and its digest lands in its own slot of a presized vector. Per-thread
 * artwork counts join an atomic total as each thread ends, and the caller waits for all threads
 * before reading either.
 */
#include "ReferenceTagLoop.h"

#include "platform/tags/AudioMetadata.h"

#include <QFile>
#include <QHashFunctions>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmor::bench {

// Fields are combined in a fixed order, with sentinels for missing album, duration and bpm. A null
// artwork view hashes as 1, apart from an empty non-null one; changing the order or any sentinel
// changes every digest.
size_t recordDigest(const MusicLibraryFile& file, QByteArrayView artwork) {
    QtPrivate::QHashCombine combine;
    size_t seed = 0;
    for (const QString* text : {&file.id, &file.filePath, &file.fileName, &file.title, &file.artist})
        seed = combine(seed, *text);
    seed = combine(seed, file.album.value_or(u"<none>"_s));
    seed = combine(seed, file.duration ? *file.duration : -1e300);
    seed = combine(seed, file.bpm.value_or(-1));
    seed = combine(seed, file.fileSize);
    seed = combine(seed, file.lastModified.toMSecsSinceEpoch());
    seed = combine(seed, artwork.isNull() ? size_t(1) : qHashBits(artwork.data(), size_t(artwork.size())));
    return seed;
}

namespace {

QByteArrayView pictureBytes(const tags::MetadataItem& item) {
    return item.dataValue ? item.dataValue->bytes() : QByteArrayView();
}

// Title defaults to the file name without its extension; a name whose only dot leads keeps its
// whole name. Later tag items of a key override earlier ones, and size and time stay default when
// stat fails. The artwork view points into metadata's bytes, so the digest must be taken before
// metadata goes out of scope.
size_t readOne(const QByteArray& path, long long& artworkBytes) {
    MusicLibraryFile file;
    file.id = MusicLibraryFile::makeId(path);
    file.filePath = QFile::decodeName(path);
    file.fileName = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        file.fileSize = info.st_size;
        file.lastModified = QDateTime::fromMSecsSinceEpoch(
            qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, QTimeZone::utc());
    }
    const qsizetype dot = file.fileName.lastIndexOf(u'.');
    file.title = dot > 0 ? file.fileName.left(dot) : file.fileName;
    file.artist = u"Unknown Artist"_s;
    const tags::AudioMetadata metadata = tags::readAudioMetadata(path);
    QByteArrayView artwork;
    for (const tags::MetadataItem& item : metadata.items) {
        if (item.commonKey == tags::commonkey::title && item.stringValue)
            file.title = *item.stringValue;
        else if (item.commonKey == tags::commonkey::artist && item.stringValue)
            file.artist = *item.stringValue;
        else if (item.commonKey == tags::commonkey::albumName && item.stringValue)
            file.album = *item.stringValue;
        else if (item.commonKey == tags::commonkey::artwork && !pictureBytes(item).isNull())
            artwork = pictureBytes(item);
    }
    // Duration is kept only when finite and non-negative; otherwise it stays unset and digests as
    // its sentinel.
    if (metadata.duration && std::isfinite(*metadata.duration) && *metadata.duration >= 0)
        file.duration = *metadata.duration;
    artworkBytes += artwork.size();
    return recordDigest(file, artwork);
}

} // namespace

ReferenceRead referenceTagLoop(const QByteArrayList& paths, int threads) {
    ReferenceRead result;
    result.digests.resize(static_cast<std::size_t>(paths.size()));
    std::atomic<qsizetype> next{0};
    std::atomic<long long> artworkBytes{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // The lambda captures locals by reference, which stays valid only because every thread is
        // waited on before the function returns.
        workers.emplace_back(QThread::create([&] {
            long long bytes = 0;
            // Each fetch-and-increment hands out a distinct index, so no slot is written twice;
            // with zero or fewer threads the digests stay zero.
            for (qsizetype i = next++; i < paths.size(); i = next++)
                result.digests[static_cast<std::size_t>(i)] = readOne(paths.at(i), bytes);
            artworkBytes += bytes;
        }));
        workers.back()->start();
    }
    for (auto& worker : workers)
        worker->wait();
    result.artworkBytes = artworkBytes;
    return result;
}

} // namespace velmor::bench
