#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmor::files {

namespace {

constexpr qint64 bufferSize = 1 << 20;
// Pieces at least this large are written as they are rather than copied into the buffer.
constexpr qint64 directWriteSize = 64 << 10;

QByteArray randomSuffix() {
    return '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A device over the writer, for producers that write into a QIODevice.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(AtomicFileWriter& writer) : writer_(writer) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return writer_.write(QByteArrayView(data, size)) ? size : -1;
    }

private:
    AtomicFileWriter& writer_;
};

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path, Durability durability)
    : target_(QFile::encodeName(path)), folder_(QFile::encodeName(QFileInfo(path).absolutePath())),
      durability_(durability) {
    // Readable too, so that what was written can be read back (content).
    fd_ = ::open(folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // File systems without unnamed temporary files get a named one next to the target.
        for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
            namedTemporary_ = target_ + randomSuffix();
            fd_ = ::open(namedTemporary_.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            namedTemporary_.clear();
            fail("Cannot create a temporary file");
            return;
        }
    }
    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(target_.constData(), &existing) == 0)
        ::fchmod(fd_, existing.st_mode & 07777);
    buffer_.reserve(bufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    if (replaced_ >= 0)
        ::close(replaced_);
    if (!namedTemporary_.isEmpty())
        ::unlink(namedTemporary_.constData());
}

bool AtomicFileWriter::fail(const char* what) {
    error_ = QString::fromUtf8(what) + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool AtomicFileWriter::writeOut(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(fd_, data, static_cast<size_t>(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail("Cannot write");
        }
        data += done;
        size -= done;
    }
    return true;
}

bool AtomicFileWriter::flushBuffer() {
    const bool ok = writeOut(buffer_.constData(), buffer_.size());
    buffer_.resize(0); // keeps the capacity
    return ok;
}

bool AtomicFileWriter::write(QByteArrayView bytes) {
    if (fd_ < 0 || !error_.isEmpty())
        return false;
    if (bytes.size() < directWriteSize && buffer_.size() + bytes.size() <= bufferSize) {
        buffer_.append(bytes);
        return true;
    }
    return flushBuffer() && writeOut(bytes.data(), bytes.size());
}

bool AtomicFileWriter::copyFrom(int descriptor, qint64 offset, qint64 length) {
    if (fd_ < 0 || !error_.isEmpty() || !flushBuffer())
        return false;
    loff_t from = offset;
    while (length > 0) {
        const ssize_t done =
            ::copy_file_range(descriptor, &from, fd_, nullptr, static_cast<size_t>(length), 0);
        if (done > 0) {
            length -= done;
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return fail("Cannot copy");
        // Where the system cannot copy between these two files: through the buffer.
        buffer_.resize(static_cast<qsizetype>(std::min(length, bufferSize)));
        const ssize_t read = ::pread(descriptor, buffer_.data(), static_cast<size_t>(buffer_.size()), from);
        if (read <= 0) {
            buffer_.resize(0);
            return fail("Cannot copy");
        }
        buffer_.resize(read);
        from += read;
        length -= read;
        if (!flushBuffer())
            return false;
    }
    return true;
}

std::shared_ptr<const OpenFile> AtomicFileWriter::content() {
    if (fd_ < 0 || !error_.isEmpty() || !flushBuffer())
        return nullptr;
    return OpenFile::ofDescriptor(fd_);
}

bool AtomicFileWriter::replaceTarget(const QByteArray& name) {
    if (durability_ == Durability::handedOver) {
        // Held open, the replaced file's space is freed when the writer is destroyed, not
        // during the commit (freeing a gigabyte takes a while).
        replaced_ = ::open(target_.constData(), O_RDONLY | O_CLOEXEC);
        if (replaced_ >= 0 &&
            ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, target_.constData(), RENAME_EXCHANGE) == 0) {
            // Swapped in one step: the old content now has the temporary name. A plain rename
            // over a file makes some file systems (ext4) write the new one out first, which
            // is exactly the wait this durability spares.
            ::unlink(name.constData());
            return true;
        }
    }
    // No target yet, or a file system that cannot swap.
    if (::rename(name.constData(), target_.constData()) != 0)
        return fail("Cannot replace the file");
    return true;
}

bool AtomicFileWriter::syncFolder() {
    // The new name lives in the folder: until the folder is on the disk too, a power cut can
    // bring the old version back. The new version is in place whole whatever happens here,
    // but it is not known to be on the disk: the write fails.
    const int descriptor = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return fail("Cannot open the folder");
    const bool synced = ::fsync(descriptor) == 0;
    if (!synced)
        fail("Cannot write the folder to the disk");
    ::close(descriptor);
    return synced;
}

bool AtomicFileWriter::placeAtTarget() {
    if (!namedTemporary_.isEmpty()) {
        if (!replaceTarget(namedTemporary_))
            return false;
        namedTemporary_.clear();
        return true;
    }
    // The unnamed file gets a name next to the target, which then replaces the target.
    const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QByteArray name = target_ + randomSuffix();
        if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return fail("Cannot name the temporary file");
        }
        if (!replaceTarget(name)) {
            ::unlink(name.constData());
            return false;
        }
        return true;
    }
    return fail("Cannot name the temporary file");
}

WriteResult AtomicFileWriter::commit() {
    if (fd_ < 0 || !error_.isEmpty() || !flushBuffer())
        return {false, error_};
    if (durability_ == Durability::onDisk && ::fdatasync(fd_) != 0) {
        fail("Cannot write to the disk");
        return {false, error_};
    }
    const bool placed = placeAtTarget();
    ::close(fd_);
    fd_ = -1;
    if (!placed)
        return {false, error_};
    if (durability_ == Durability::onDisk && !syncFolder())
        return {false, error_};
    return {true, {}};
}

WriteResult writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& produce) {
    AtomicFileWriter writer(path);
    if (!writer.isOpen())
        return {false, writer.errorString()};
    WriterDevice device(writer);
    if (!produce(device))
        return {false, writer.errorString().isEmpty() ? u"Write abandoned"_s : writer.errorString()};
    return writer.commit();
}

WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter writer(path);
    if (!writer.write(bytes))
        return {false, writer.errorString()};
    return writer.commit();
}

} // namespace velmor::files
