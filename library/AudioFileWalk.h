#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>
#include <ctime>
#include <optional>
#include <vector>

namespace velmor {

// A file's size, modification time and change time as the walk found them.
struct FileStamp {
    qint64 size = 0;
    timespec modified{};
    timespec changed{}; // moves with every write of the file and cannot be set back
};

struct AudioFileWalk {
    QByteArrayList files;              // paths as the file system holds them, in walk order
    std::vector<FileStamp> stamps;     // one per file
    qsizetype distinctFolderNames = 0; // sub-folders below the root, equal names counted once
    // Audio files passed over because a name on their path has no UTF-8 form: the library
    // keeps a path as text, and such a path's text would name no file (and two such names
    // could read as one).
    QByteArrayList notUtf8;
};

// Walks a folder and everything below it, depth first, each folder's entries in byte
// order of their names, a sub-folder's contents right after its own entry. Hidden entries
// (names starting with ".") are skipped with everything below them; symbolic links are
// neither files nor folders and are passed over; a sub-folder that cannot be opened is
// passed over. Keeps the regular files whose lower-cased extension is one of
// `extensions`, with their sizes and times; those whose path is not UTF-8 are set apart.
// Nothing when the root folder itself cannot be opened. Pure work on the file system: safe
// on any thread.
std::optional<AudioFileWalk> walkAudioFiles(const QByteArray& rootPath, const QStringList& extensions);

} // namespace velmor
