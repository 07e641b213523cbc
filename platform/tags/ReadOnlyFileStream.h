#pragma once

#include <QByteArray>
#include <taglib/tiostream.h>

namespace velmor::tags {

// A file TagLib reads through, opened read-only (TagLib's own stream opens a file given by its
// path for writing when it can, which a read-only share refuses and a program watching the
// folder takes for a change). Never writes: the writing calls do nothing. Remembers the first
// error the system gave while opening or reading the file, which TagLib does not pass on.
class ReadOnlyFileStream : public TagLib::IOStream {
public:
    explicit ReadOnlyFileStream(const QByteArray& nativePath);
    ~ReadOnlyFileStream() override;
    ReadOnlyFileStream(const ReadOnlyFileStream&) = delete;
    ReadOnlyFileStream& operator=(const ReadOnlyFileStream&) = delete;

    // The system's error number of the first failed call on the file; 0 when none failed.
    int error() const { return error_; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return true; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position position = Beginning) override;
    void clear() override {}
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long length) override;

private:
    // Reads `length` bytes at `offset` into `out`, fewer at the end of the file or on an error.
    long readAt(long offset, char* out, long length);
    void fail(int error);

    QByteArray path_;
    int fd_ = -1;
    int error_ = 0;
    long position_ = 0;
    long length_ = 0;
    // The last stretch read: TagLib reads a file in many small pieces, each of which would
    // otherwise be a round trip to the storage (a network share answers each one slowly).
    QByteArray buffer_;
    long bufferStart_ = 0;
};

} // namespace velmor::tags
