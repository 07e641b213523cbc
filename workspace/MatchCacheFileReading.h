#pragma once

#include "workspace/MatchCacheActor.h"

#include <QString>
#include <QStringList>
#include <optional>

// Reading the match cache's files, on any thread: what a file holds and what is wrong with it,
// before anything is done about the damage (that is the store's, in the order it lists the
// files). A folder's worth: MatchCacheFolderReading.h.
namespace velmor::matchcachefiles {

struct FileReading {
    std::optional<MatchCacheActor::Entry> entry; // what could be read, if anything
    QStringList faults;                          // none when the file read whole
};

FileReading readFile(const QString& path);

} // namespace velmor::matchcachefiles
