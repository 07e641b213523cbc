/*
 * Holds folders open by keeping one read-only directory descriptor per successful start.
 * Descriptors are keyed by the cleaned path, so "a/b/" and "a/b" share an entry. stop closes the
 * most recent descriptor for a path and drops the entry once none remain. The destructor closes
 * whatever is left.
 */
#include "platform/bookmarks/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace velmor::bookmarks {

namespace {

QString key(const QString& path) {
    return QDir::cleanPath(path);
}

} // namespace

FolderAccess::~FolderAccess() {
    for (const QList<int>& descriptors : std::as_const(held_)) {
        for (int descriptor : descriptors)
            ::close(descriptor);
    }
}

bool FolderAccess::start(const QString& folderPath) {
    const QByteArray native = QFile::encodeName(folderPath);
    // O_DIRECTORY makes the open fail for anything but a folder, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    held_[key(folderPath)].append(descriptor);
    return true;
}

void FolderAccess::stop(const QString& folderPath) {
    auto it = held_.find(key(folderPath));
    // A stop with no matching start does nothing.
    if (it == held_.end())
        return;
    ::close(it->takeLast());
    if (it->isEmpty())
        held_.erase(it);
}

int FolderAccess::activeCount(const QString& folderPath) const {
    return static_cast<int>(held_.value(key(folderPath)).size());
}

} // namespace velmor::bookmarks
