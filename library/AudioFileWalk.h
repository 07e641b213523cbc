#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>
#include <ctime>
#include <optional>
#include <vector>

namespace velmor {

// A file's size and modification time as the walk found them.
struct FileStamp {
    qint64 size = 0;
    timespec modified{};
};

struct AudioFileWalk {
    QByteArrayList files;              // paths as the file system holds them, in walk order
    std::vector<FileStamp> stamps;     // one per file
    qsizetype distinctFolderNames = 0; // sub-folders below the root, equal names counted once
};

// Walks a folder and everything below it, depth first, each folder's entries in byte
// order of their names, a sub-folder's contents right after its own entry. Hidden entries
// (names starting with ".") are skipped with everything below them; symbolic links are
// neither files nor folders and are passed over; a sub-folder that cannot be opened is
// passed over. Keeps the regular files whose lower-cased extension is one of
// `extensions`, with their sizes and modification times. Nothing when the root folder
// itself cannot be opened. Pure work on the file system: safe on any thread.
std::optional<AudioFileWalk> walkAudioFiles(const QByteArray& rootPath, const QStringList& extensions);

} // namespace velmor
