/*
 * Serves TagLib's reads of one file from a read-only descriptor that the constructor opens and
 * sizes once. readBlock first copies whatever the last buffered stretch holds at the current
 * position. It then reads the rest through readAt, which loops on pread, so the descriptor's own
 * offset never moves and the position lives only in position_. Small remainders refill the stretch
 * buffer, and remainders of at least a stretch go straight into the result.
 */
#include "platform/tags/ReadOnlyFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmor::tags {

namespace {

// What one read from the storage asks for at the least.
constexpr long stretch = 16 * 1024;

} // namespace

ReadOnlyFileStream::ReadOnlyFileStream(const QByteArray& nativePath) : path_(nativePath) {
    do {
        // Retried only while a signal interrupts the open. Any other failure is recorded and
        // leaves fd_ at -1, so isOpen reports false and readBlock returns nothing.
        fd_ = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        fail(errno);
        return;
    }
    // Taken once, and every read is clamped to it. If fstat failed it stays 0, so every read is
    // empty.
    length_ = static_cast<long>(info.st_size);
}

ReadOnlyFileStream::~ReadOnlyFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ReadOnlyFileStream::fail(int error) {
    // Keeps the first error, so a later failure cannot hide the one that started the trouble.
    if (error_ == 0)
        error_ = error;
}

TagLib::FileName ReadOnlyFileStream::name() const {
    return path_.constData();
}

long ReadOnlyFileStream::readAt(long offset, char* out, long length) {
    long done = 0;
    while (done < length) {
        // pread reads at an explicit offset and may return fewer bytes than asked, hence the loop.
        const ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(length - done), offset + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            break;
        }
        // Zero means end of file, reached early when the file shrank after opening.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

TagLib::ByteVector ReadOnlyFileStream::readBlock(unsigned long length) {
    // A seek may put the position past the end, and then the read is empty too.
    if (fd_ < 0 || length == 0 || position_ >= length_)
        return {};
    // A length read from a damaged header can be anything: never more than the file holds.
    const long wanted =
        static_cast<long>(std::min<unsigned long>(length, static_cast<unsigned long>(length_ - position_)));
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), 0);
    char* out = block.data();
    long done = 0;
    const long bufferEnd = bufferStart_ + static_cast<long>(buffer_.size());
    // Example: a buffer of 16384 bytes starting at 1000, position 17000, wanted 1000: 384 bytes
    // are copied from buffer offset 16000, and the rest is read below.
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
        done = std::min(wanted, bufferEnd - position_);
        std::memcpy(out, buffer_.constData() + (position_ - bufferStart_), static_cast<size_t>(done));
    }
    const long rest = wanted - done;
    if (rest > 0) {
        const long at = position_ + done;
        if (rest >= stretch) {
            done += readAt(at, out + done, rest);
        } else {
            // The stretch is refilled from where the copy stopped. It may come back shorter near
            // the end of the file, so taken can be less than rest.
            buffer_.resize(stretch);
            const long got = readAt(at, buffer_.data(), stretch);
            buffer_.resize(got);
            bufferStart_ = at;
            const long taken = std::min(rest, got);
            std::memcpy(out + done, buffer_.constData(), static_cast<size_t>(taken));
            done += taken;
        }
    }
    // Shrinks the block to the bytes obtained, so a short file or a failed read moves the position
    // only by what was really read.
    block.resize(static_cast<unsigned int>(done));
    position_ += done;
    return block;
}

void ReadOnlyFileStream::writeBlock(const TagLib::ByteVector&) {}

void ReadOnlyFileStream::insert(const TagLib::ByteVector&, unsigned long, unsigned long) {}

void ReadOnlyFileStream::removeBlock(unsigned long, unsigned long) {}

void ReadOnlyFileStream::truncate(long) {}

void ReadOnlyFileStream::seek(long offset, Position position) {
    long base = 0;
    if (position == Current)
        base = position_;
    else if (position == End)
        base = length_;
    // Example: at position 100, seek(-200, Current) gives -100 and is ignored; seek(10, End) on a
    // 500-byte file gives 510, which is kept.
    const long target = base + offset;
    // As a failed seek of a file does: the position stays.
    if (target >= 0)
        position_ = target;
}

} // namespace velmor::tags
