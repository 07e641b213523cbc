#pragma once

#include "platform/files/AtomicFile.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <mutex>
#include <optional>

namespace velmor::files {

// Which files cannot be written at the moment, and why, for a screen that tells the user: the
// writers' threads report each write's outcome, the main thread reads the failures and hears
// when they change. A file fails from a write that fails until one succeeds.
class WriteFailures : public QObject {
    Q_OBJECT

public:
    explicit WriteFailures(QObject* parent = nullptr);

    // Any thread: the outcome of a write of the file.
    void report(const QString& file, const WriteResult& result);
    // A file that no longer waits to be written (its write was given up) no longer fails.
    void forget(const QString& file);

    // The description of the file's last failed write while it fails.
    std::optional<QString> failure(const QString& file) const;
    // That of any file that fails.
    std::optional<QString> anyFailure() const;

Q_SIGNALS:
    // On the thread this object belongs to, after the failures changed.
    void changed();

private:
    void update(const QString& file, const QString& error);

    mutable std::mutex mutex_;
    QHash<QString, QString> failing_;
};

} // namespace velmor::files
