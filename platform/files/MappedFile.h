#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace velmor::files {

// A whole file mapped read-only into memory, shared by whoever refers into it. The content
// stays readable for as long as a holder exists, also after the file was renamed, replaced
// or removed; pages are read from the disk only when touched.
class MappedFile {
public:
    // Whether the open file is kept beside the mapping: only for copying from it, since a
    // program that maps many files should not hold a descriptor for each.
    enum class Descriptor { kept, closed };

    // Nothing when the file cannot be opened or mapped (an empty file maps as empty).
    static std::shared_ptr<const MappedFile> open(const QString& path,
                                                  Descriptor descriptor = Descriptor::kept);
    // The file behind an open descriptor, which stays the caller's; it must be readable.
    static std::shared_ptr<const MappedFile> ofDescriptor(int descriptor,
                                                          Descriptor descriptorKept = Descriptor::kept);

    // Releasing the last holder of a removed file frees its space on the disk, which takes
    // a while for a large one: from the main thread that is handed to a worker.
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    QByteArrayView bytes() const { return {data_, size_}; }
    qint64 size() const { return size_; }
    // Tells one mapping from every other one of the process, also after it was released.
    quint64 serial() const { return serial_; }

    // The open file, for copying from it; valid as long as the mapping exists (-1 when it
    // was not kept).
    int descriptor() const { return descriptor_; }

    // For a pass over the whole file: read ahead eagerly.
    void adviseSequential() const;
    // A part that will be read soon: the system starts reading it from the disk now.
    void willNeed(qint64 offset, qint64 length) const;
    // Hands the pages of a part of the mapping back to the system (whole pages within it);
    // they are read again from the page cache or the disk when next touched, and the
    // process keeps no memory for them meanwhile. Also sets the pages' use back to normal.
    void releasePages(qint64 offset, qint64 length) const;

private:
    MappedFile(int descriptor, const char* data, qint64 size);
    // Maps the file open at `own`, which it takes over.
    static std::shared_ptr<const MappedFile> mapOwn(int own, Descriptor kept);

    int descriptor_;
    const char* data_;
    qint64 size_;
    quint64 serial_;
};

// Whether the first `length` bytes of the open file all lie in the system's cache of the
// disk: reading them (through a mapping as well) then meets no disk, so no read error. False
// where the system cannot tell (kernels before 6.5).
bool isCached(int descriptor, qint64 length);

} // namespace velmor::files
