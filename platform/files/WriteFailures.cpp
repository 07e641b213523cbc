/*
 * Keeps a map from file name to its latest write error, guarded by a mutex. report and forget both
 * go through update, which changes the map and queues changed() only when the file's entry really
 * changes. failure and anyFailure read the map under the same lock.
 */
#include "platform/files/WriteFailures.h"

using namespace Qt::StringLiterals;

namespace velmor::files {

WriteFailures::WriteFailures(QObject* parent) : QObject(parent) {}

void WriteFailures::report(const QString& file, const WriteResult& result) {
    // A failed result with no error text still counts as a failure, under a general description,
    // because an empty text means "no failure" to update.
    if (result)
        update(file, {});
    else
        update(file, result.error.isEmpty() ? u"the file could not be written"_s : result.error);
}

void WriteFailures::forget(const QString& file) {
    update(file, {});
}

void WriteFailures::update(const QString& file, const QString& error) {
    {
        std::lock_guard lock(mutex_);
        const auto it = failing_.constFind(file);
        if (error.isEmpty() ? it == failing_.constEnd() : it != failing_.constEnd() && *it == error)
            return;
        if (error.isEmpty())
            failing_.remove(file);
        else
            failing_.insert(file, error);
    }
    // Queued, so the listeners hear of it on this object's thread and never inside a writer.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

std::optional<QString> WriteFailures::failure(const QString& file) const {
    std::lock_guard lock(mutex_);
    const auto it = failing_.constFind(file);
    if (it == failing_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> WriteFailures::anyFailure() const {
    std::lock_guard lock(mutex_);
    if (failing_.isEmpty())
        return std::nullopt;
    // Whichever entry the hash yields first, which is no particular one.
    return *failing_.cbegin();
}

} // namespace velmor::files
