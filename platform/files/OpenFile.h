#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <memory>
#include <optional>

namespace velmor::files {

struct OpenedFile;

// A file open for reading, shared by whoever refers into it: its parts stay readable for as
// long as a holder exists, also after the file was renamed, replaced or removed. It is read
// by offset and never mapped: a file that another program cuts short meanwhile (a backup
// copied over it in place) or whose pages the disk can no longer give only makes a read come
// back short, where a page of a mapping would stop the program.
class OpenFile {
public:
    // The file behind an open descriptor, which stays the caller's; it must be readable.
    // Nothing when it cannot be duplicated or is no regular file.
    static std::shared_ptr<const OpenFile> ofDescriptor(int descriptor);

    // Closing the last descriptor of a removed file frees its space on the disk, which takes
    // a while for a large one: from the main thread that is handed to a worker.
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // The size it had when it was opened.
    qint64 size() const { return size_; }
    // Tells one open file from every other one of the process, also after it was closed.
    quint64 serial() const { return serial_; }
    // For copying from it by the system; valid as long as this object exists.
    int descriptor() const { return descriptor_; }

    // Reads up to `length` bytes from `offset` into `into`; returns how many it could: fewer
    // where the file ends sooner now, or cannot be read further.
    qint64 read(qint64 offset, char* into, qint64 length) const;
    // Appends exactly `length` bytes from `offset`; false, `out` as it was, when they cannot
    // all be read.
    bool appendTo(QByteArray& out, qint64 offset, qint64 length) const;

    // For a pass over the whole file: the system reads ahead eagerly.
    void adviseSequential() const;
    // A part that will be read soon: the system starts reading it from the disk now.
    void willNeed(qint64 offset, qint64 length) const;

private:
    friend OpenedFile openToRead(const QString& path, qint64 sizeLimit);
    // Takes over the open descriptor of a regular file.
    OpenFile(int descriptor, qint64 size);

    int descriptor_;
    qint64 size_;
    quint64 serial_;
};

// No limit on a file's size, for reading a file the program does not keep.
inline constexpr qint64 anySize = std::numeric_limits<qint64>::max();

// A file the program keeps (its settings, its caches), opened to be read. The open never
// waits (a pipe in the file's place would hold it up until something writes into it), and
// only a regular file of at most `sizeLimit` bytes is taken: a device (a link to /dev/zero)
// never ends, and a file far larger than any the program writes (a sparse one) is none of
// its files. Whatever is refused is a damaged file, for which `fault` says why.
struct OpenedFile {
    std::shared_ptr<const OpenFile> file; // nothing when it could not be opened or was refused
    QString fault;
};
OpenedFile openToRead(const QString& path, qint64 sizeLimit);

// The whole of a file, opened as openToRead opens it. Nothing when it cannot be opened, is
// refused, or cannot be read whole; `fault` then says why.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 sizeLimit = anySize,
                                        QString* fault = nullptr);

} // namespace velmor::files
