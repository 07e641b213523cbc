#pragma once

#include "platform/files/OpenFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

// Atomic whole-file writes (and, through OpenFile.h, whole-file reads). A write goes to a
// temporary file next to the target that replaces it only once everything was written, so a
// reader always finds the old or the new version complete, never a mix.
namespace velmor::files {

struct WriteResult {
    bool ok = false;
    QString error; // the failure's description when not ok

    explicit operator bool() const { return ok; }
};

WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes);

// For large contents produced piece by piece: `produce` writes into the device and returns
// false to abandon the write (the target is then left untouched).
WriteResult writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& produce);

// An atomic write that stays open while its content is produced, possibly over minutes.
// The temporary file has no name until the commit, so a crash leaves nothing behind;
// destroyed without a successful commit, it leaves the target as it was. One thread at a
// time.
class AtomicFileWriter {
public:
    enum class Durability {
        onDisk,    // the commit returns once the content, and its name, are on the disk (it
                   // fails when either cannot be written there)
        handedOver // it returns at once and the system writes the content out on its own
                   // schedule, within half a minute: for large files that can be rebuilt.
                   // Nobody waits seconds for the disk, and the file system's other users
                   // (the window among them) are not held up by a gigabyte sent at once.
    };

    explicit AtomicFileWriter(const QString& path, Durability durability = Durability::onDisk);
    ~AtomicFileWriter(); // frees a replaced file's space: a moment for a large one
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString errorString() const { return error_; }
    bool write(QByteArrayView bytes); // false once the file could not be opened or written
    // Appends `length` bytes of another open file from `offset`, copied by the system
    // without passing through this process.
    bool copyFrom(int descriptor, qint64 offset, qint64 length);
    // What was written so far, open for reading; it stays readable whatever becomes of the
    // writer, the commit or the target. Before the commit; nothing after a failure.
    std::shared_ptr<const OpenFile> content();
    // Replaces the target; nothing more can be written afterwards.
    WriteResult commit();

private:
    bool fail(const char* what);
    bool flushBuffer();
    bool writeOut(const char* data, qint64 size);
    bool placeAtTarget();
    bool syncFolder();
    bool replaceTarget(const QByteArray& name);

    QByteArray target_;
    QByteArray folder_;
    QByteArray namedTemporary_; // only where the file system has no unnamed temporary files
    Durability durability_;
    int fd_ = -1;
    int replaced_ = -1; // the file the commit replaced, until the writer is destroyed
    QString error_;
    QByteArray buffer_;
};

} // namespace velmor::files
