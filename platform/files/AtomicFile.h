#pragma once

#include <QByteArray>
#include <QIODevice>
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

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace velmor::files
