#pragma once

#include "workspace/MatchCacheActor.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Reading the match cache's files, one or a folder's worth, on any thread: what a file holds
// and what is wrong with it, before anything is done about the damage (that is the store's,
// in the order it lists the files).
namespace velmor::matchcachefiles {

struct FileReading {
    std::optional<MatchCacheActor::Entry> entry; // what could be read, if anything
    QStringList faults;                          // none when the file read whole
};

FileReading readFile(const QString& path);

// The files side by side, on as many threads as the machine has cores (the calling one
// among them); the readings in the order of `paths`.
std::vector<FileReading> readFiles(const QStringList& paths);

} // namespace velmor::matchcachefiles
