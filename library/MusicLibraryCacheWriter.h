#pragma once

#include "library/MusicLibraryFile.h"
#include "platform/files/AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace velmor {

// Turns library files into the text of "MusicLibraryCache.json" while they still come in:
// the files are encoded on helper threads and the text is handed to `sink` in their order
// on a thread of the writer's own, a bounded amount ahead, so a scan's cache file is mostly
// written by the time its last file is read, and a large library's text never exists whole
// in memory.
class MusicLibraryCacheWriter {
public:
    // Called in order, from one thread; false stops the writing.
    using Sink = std::function<bool(QByteArrayView text)>;

    explicit MusicLibraryCacheWriter(Sink sink, int encodeThreads = 2);
    ~MusicLibraryCacheWriter(); // abandons what is not finished and waits for its threads
    MusicLibraryCacheWriter(const MusicLibraryCacheWriter&) = delete;
    MusicLibraryCacheWriter& operator=(const MusicLibraryCacheWriter&) = delete;

    // Queues the next file; never waits. From one thread, before finish.
    void append(const MusicLibraryFile& file);
    // Writes the rest and the cache's own fields, and waits for it; false when a file
    // could not be encoded (a duration that is not a finite number) or the sink failed.
    bool finish(const QString& libraryPath, const QDateTime& lastScanned, qint64 totalFiles);

private:
    void encode();
    void write();
    void failLocked(); // ends the writing as failed; with the mutex held

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<MusicLibraryFile> queued_;   // appended, not yet taken by an encoder
    std::map<qsizetype, QByteArray> ready_; // encoded, not yet written, by index
    qsizetype appended_ = 0;
    qsizetype taken_ = 0;
    qsizetype written_ = 0;
    qsizetype bytesInFlight_ = 0; // estimated text of taken files not yet written
    bool closed_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    QByteArray closing_;
    std::vector<std::thread> encoders_;
    std::thread writer_;
};

// The cache file at `path`, written as the files come; it replaces the previous file only
// when finish succeeds, so an abandoned or failed write leaves the old library's file.
class MusicLibraryCacheFileWriter {
public:
    explicit MusicLibraryCacheFileWriter(const QString& path);

    void append(const MusicLibraryFile& file) { text_.append(file); }
    bool finish(const QString& libraryPath, const QDateTime& lastScanned, qint64 totalFiles);

private:
    files::AtomicFileWriter file_; // outlives the writer's threads that write into it
    MusicLibraryCacheWriter text_;
};

} // namespace velmor
