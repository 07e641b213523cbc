/*
 * Encodes files on helper threads and hands their text to the sink on one more thread, in the
 * order in which they were appended. All shared state sits under one mutex and one condition
 * variable. append fills queued_, each encoder moves a file into ready_ under the index it took,
 * and the writer drains ready_ strictly by written_. finish stores the closing text and waits for
 * the writer. A failure anywhere sets stopping_, so every thread leaves its wait.
 */
#include "library/MusicLibraryCacheWriter.h"

#include "library/MusicLibraryCacheText.h"

#include <cmath>

namespace velmor {

namespace {

// How much encoded text may wait for the sink: enough to keep it busy, little next to a
// library's size.
constexpr qsizetype maxBytesInFlight = 64 << 20;

} // namespace

MusicLibraryCacheWriter::MusicLibraryCacheWriter(Sink sink, int encodeThreads) : sink_(std::move(sink)) {
    // There is at least one encoder even for a count of zero or less; otherwise no file would ever
    // be encoded.
    for (int t = 0; t < std::max(1, encodeThreads); ++t)
        encoders_.emplace_back([this] { encode(); });
    writer_ = std::thread([this] { write(); });
}

MusicLibraryCacheWriter::~MusicLibraryCacheWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& encoder : encoders_)
        encoder.join();
    // finish may already have joined the writer.
    if (writer_.joinable())
        writer_.join();
}

void MusicLibraryCacheWriter::append(const MusicLibraryFile& file) {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(file);
        ++appended_;
    }
    changed_.notify_all();
}

bool MusicLibraryCacheWriter::finish(const QString& libraryPath, const QDateTime& lastScanned,
                                     qint64 totalFiles) {
    QByteArray closing;
    // Formatted before the lock is taken, so the threads are not held up meanwhile.
    cachetext::appendClosing(closing, libraryPath, lastScanned, totalFiles);
    {
        std::lock_guard lock(mutex_);
        closing_ = std::move(closing);
        closed_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable())
        writer_.join();
    std::lock_guard lock(mutex_);
    return !failed_;
}

void MusicLibraryCacheWriter::failLocked() {
    // stopping_ is set as well, so the encoders and the writer wake from their waits and return.
    failed_ = stopping_ = true;
    changed_.notify_all();
}

void MusicLibraryCacheWriter::encode() {
    std::unique_lock lock(mutex_);
    while (true) {
        // One file is always let through, however large, so the writing cannot stall.
        changed_.wait(lock, [this] {
            return stopping_ || (closed_ && queued_.empty()) ||
                   (!queued_.empty() && (bytesInFlight_ < maxBytesInFlight || taken_ == written_));
        });
        // Leaves on stopping, or when closed with an empty queue, which is the only other way past
        // the wait with nothing queued.
        if (stopping_ || queued_.empty())
            return;
        // The index is taken in the same locked step as the queue's front, so indices follow
        // append order even when encoders finish out of order.
        const qsizetype index = taken_++;
        MusicLibraryFile file = std::move(queued_.front());
        queued_.pop_front();
        const qsizetype estimate = cachetext::estimatedSize(file);
        // Counted before encoding, so the other encoders see the budget used at once. It is
        // corrected to the real size once the text exists.
        bytesInFlight_ += estimate;
        lock.unlock();

        QByteArray text;
        // A non-finite duration has no JSON form; the whole write then fails rather than leave the
        // record out.
        const bool encodable = !file.duration || std::isfinite(*file.duration);
        if (encodable) {
            text.reserve(estimate + 1);
            // Every record but the first carries its own leading comma, so records can be handed
            // to the sink one at a time.
            if (index > 0)
                text.append(',');
            cachetext::appendFileText(text, file);
        }
        file = {}; // released off the lock
        lock.lock();
        if (!encodable)
            return failLocked();
        // For example, an estimate of 400 512 for a text of 400 300 bytes takes 212 back off the
        // count.
        bytesInFlight_ += text.size() - estimate;
        ready_.emplace(index, std::move(text));
        changed_.notify_all();
    }
}

void MusicLibraryCacheWriter::write() {
    const bool opened = sink_(QByteArrayView(cachetext::opening));
    std::unique_lock lock(mutex_);
    if (!opened)
        return failLocked();
    while (true) {
        changed_.wait(lock, [this] {
            // ready_ is sorted by index, so its first entry is the lowest index finished; the
            // writer waits until that entry is the next one due.
            return stopping_ || (!ready_.empty() && ready_.begin()->first == written_) ||
                   (closed_ && written_ == appended_);
        });
        if (stopping_)
            return;
        if (ready_.empty() || ready_.begin()->first != written_)
            break; // closed, and everything written
        QByteArray text = std::move(ready_.begin()->second);
        ready_.erase(ready_.begin());
        lock.unlock();
        // The sink runs without the lock, so encoders and append are not held up by the disk.
        const bool ok = sink_(QByteArrayView(text));
        const qsizetype size = text.size();
        text = QByteArray();
        lock.lock();
        ++written_;
        // Takes off exactly what the encoder left counted for this text.
        bytesInFlight_ -= size;
        if (!ok)
            return failLocked();
        changed_.notify_all();
    }
    // Copied under the lock, so the sink can again run without it.
    const QByteArray closing = closing_;
    lock.unlock();
    const bool ok = sink_(QByteArrayView(closing));
    lock.lock();
    if (!ok)
        failed_ = true;
    stopping_ = true; // the encoders are done
    changed_.notify_all();
}

// file_ is declared before text_, so it is built before the writer's threads start calling the
// sink.
MusicLibraryCacheFileWriter::MusicLibraryCacheFileWriter(const QString& path)
    : file_(path, files::AtomicFileWriter::Durability::handedOver),
      text_([this](QByteArrayView text) { return file_.write(text); }) {}

bool MusicLibraryCacheFileWriter::finish(const QString& libraryPath, const QDateTime& lastScanned,
                                         qint64 totalFiles) {
    // A failure leaves the previous file in place; nobody is told. The file can be rebuilt
    // by a scan, so the scan does not wait the seconds a gigabyte takes to reach the disk.
    return text_.finish(libraryPath, lastScanned, totalFiles) && file_.commit();
}

} // namespace velmor
