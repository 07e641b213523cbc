#pragma once

#include "library/MusicLibraryFile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFuture>
#include <QPromise>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <vector>

namespace velmor {

struct FileReadResult {
    MusicLibraryFile file;
    QStringList logLines; // the artwork lines, in the order the file's items gave them
};

// One library record for an audio file, from its attributes and tags; always a record:
// what cannot be read keeps its default (title: the file name without extension, artist
// "Unknown Artist", size 0, modified now). Pure: safe on any thread.
FileReadResult readFileMetadata(const QByteArray& nativePath);

// Reads many files on worker threads in their given order, at most `window` results ahead
// of the consumer, so the consumer sees exactly what a one-by-one read would give. The
// consumer takes result(0), result(1), ... in order from one thread.
class OrderedMetadataReader {
public:
    OrderedMetadataReader(QByteArrayList paths, int threads, int window = 256);
    ~OrderedMetadataReader(); // stops the workers and waits for them
    OrderedMetadataReader(const OrderedMetadataReader&) = delete;
    OrderedMetadataReader& operator=(const OrderedMetadataReader&) = delete;

    // The future of the index-th file's record; taking it lets the workers move on by one.
    QFuture<FileReadResult> result(qsizetype index);

private:
    void work();

    QByteArrayList paths_;
    std::vector<QPromise<FileReadResult>> promises_;
    std::vector<QFuture<FileReadResult>> futures_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stopping_{false};
    QSemaphore window_;
    int threads_;
    QThreadPool pool_;
};

} // namespace velmor
