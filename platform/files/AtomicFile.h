#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <optional>

// Whole-file reads and atomic whole-file writes. A write goes to a temporary file next to
// the target that replaces it only once everything was written, so a reader always finds
// the old or the new version complete, never a mix.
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
// What is written goes to the disk every few megabytes instead of all at once when the
// file is committed, so committing a large file does not wait for all of it. Destroyed
// without a successful commit, it leaves the target as it was. One thread at a time.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool write(QByteArrayView bytes);       // false once the file could not be opened or written
    WriteResult commit();                   // replaces the target; nothing more can be written
    QFileDevice& device() { return file_; } // for writers that need no early hand-over

private:
    QSaveFile file_;
    qint64 written_ = 0;
    qint64 handedToDisk_ = 0;
};

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace velmor::files
