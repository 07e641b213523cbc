#pragma once

#include "library/StorageFailure.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace velmor {

// A file's size, modification time and change time as the walk found them.
struct FileStamp {
    qint64 size = 0;
    timespec modified{};
    timespec changed{}; // moves with every write of the file and cannot be set back
};

// Which folder a path named when it was walked: another folder at the same path (a drive's
// empty mount folder once the drive is gone) is not the same.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

struct AudioFileWalk {
    QByteArrayList files;              // paths as the file system holds them, in walk order
    std::vector<FileStamp> stamps;     // one per file
    qsizetype distinctFolderNames = 0; // sub-folders below the root, equal names counted once
    // Audio files passed over because a name on their path has no UTF-8 form: the library
    // keeps a path as text, and such a path's text would name no file (and two such names
    // could read as one).
    QByteArrayList notUtf8;
    FolderIdentity root;
    // The storage failed under the walk, or the folder went away during it (ENOENT): what was
    // found is not what the folder holds, and the walk stopped there.
    std::optional<StorageFailure> storageFailure;
};

// Walks a folder and everything below it, depth first, each folder's entries in byte
// order of their names, a sub-folder's contents right after its own entry. Hidden entries
// (names starting with ".") are skipped with everything below them; symbolic links are
// neither files nor folders and are passed over; a sub-folder that cannot be opened, and an
// entry that is gone by the time it is looked at, are passed over, unless the storage
// failed. Keeps the regular files whose lower-cased extension is one of `extensions`, with
// their sizes and times; those whose path is not UTF-8 are set apart. `found`, when given,
// is told how many files have been kept so far each time one more is. Nothing when the root
// folder itself cannot be opened, its storage answering. Pure work on the file system:
// safe on any thread.
std::optional<AudioFileWalk> walkAudioFiles(const QByteArray& rootPath, const QStringList& extensions,
                                            const std::function<void(qsizetype)>& found = {});

// 0 when the folder at `path` is still the one `identity` was taken of; otherwise why not: the
// storage's error, or ENOENT when it is gone or another folder stands in its place.
int folderChange(const QByteArray& path, const FolderIdentity& identity);

} // namespace velmor
