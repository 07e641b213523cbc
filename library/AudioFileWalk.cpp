/*
 * Walks a folder tree with POSIX calls to collect audio files and their stamps. walkAudioFiles
 * sets up a Walker, whose recursive walk lists a folder, closes it, sorts the names and then
 * visits them. A storage error recorded by failed stops every level, because each level checks
 * result.storageFailure after a failure or a recursive call. After the walk, folderChange checks
 * that the root path still names the folder whose device and inode were taken at the start.
 */
#include "library/AudioFileWalk.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace velmor {

namespace {

// The DIR is closed when DirHandle is reset or leaves scope, on every return path.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Walker {
    QList<QByteArray> extensions;
    // This refers to the caller's function, which stays valid because a Walker lives only inside
    // walkAudioFiles.
    const std::function<void(qsizetype)>& found;
    AudioFileWalk result;
    QSet<QByteArray> folderNames;

    bool hasAudioExtension(const QByteArray& name) const {
        const qsizetype dot = name.lastIndexOf('.');
        // A dot at index 0 or none means no extension. For "Song.MP3", dot is 4 and "mp3" is
        // looked up; extensions entries are compared as given, so only lower-case ones can match.
        if (dot <= 0)
            return false;
        return extensions.contains(name.mid(dot + 1).toLower());
    }

    // True when the error is the storage's: the walk stops there.
    bool failed(const QByteArray& path, int error) {
        // Any other error leaves result untouched, and the caller passes over that entry or
        // folder.
        if (!isStorageError(error))
            return false;
        result.storageFailure = StorageFailure{path, error};
        return true;
    }

    // False when the folder cannot be opened. `utf8`: the folder's path is UTF-8. `root`:
    // the identity of the folder, when asked for.
    bool walk(const QByteArray& folder, bool utf8, FolderIdentity* root = nullptr) {
        DirHandle dir(::opendir(folder.constData()));
        if (!dir) {
            // A storage error is recorded in storageFailure; any other error just means this
            // folder is not opened.
            failed(folder, errno);
            return false;
        }
        if (root) {
            struct stat info {};
            // The identity comes from the open handle, so it names the folder actually listed
            // rather than whatever the path names later.
            if (::fstat(::dirfd(dir.get()), &info) != 0) {
                failed(folder, errno);
                return false;
            }
            *root = {info.st_dev, info.st_ino};
        }
        QByteArrayList names;
        while (true) {
            // readdir returns null both at the end of a listing and on an error; only a set errno
            // tells the two apart.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                // A listing cut short by the storage is not the folder's content.
                if (errno != 0 && failed(folder, errno))
                    return true;
                // An error that is not the storage's ends the listing with the names read so far.
                break;
            }
            const QByteArray name(entry->d_name);
            if (name.startsWith('.'))
                continue; // hidden, and "." / ".."
            names.append(name);
        }
        // The folder is closed before recursing, so open handles do not pile up with depth.
        dir.reset();
        // Sorting gives byte order of names, which makes the walk order independent of readdir's
        // order.
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : std::as_const(names)) {
            const QByteArray path =
                folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
            struct stat info {};
            // lstat does not follow links, so a symbolic link is neither S_ISDIR nor S_ISREG and
            // is passed over. An entry that vanished after the listing fails here and is skipped
            // unless the storage failed.
            if (::lstat(path.constData(), &info) != 0) {
                if (failed(path, errno))
                    return true;
                continue;
            }
            // UTF-8 validity is passed down, so one non-UTF-8 folder name makes every path below
            // it non-UTF-8.
            const bool pathUtf8 = utf8 && name.isValidUtf8();
            if (S_ISDIR(info.st_mode)) {
                folderNames.insert(name);
                // The return value is ignored, because a sub-folder that cannot be opened is
                // passed over; only storageFailure stops the walk.
                walk(path, pathUtf8);
                if (result.storageFailure)
                    return true;
            } else if (S_ISREG(info.st_mode) && hasAudioExtension(name)) {
                if (!pathUtf8) {
                    result.notUtf8.append(path);
                    continue;
                }
                result.files.append(path);
                result.stamps.push_back({static_cast<qint64>(info.st_size), info.st_mtim, info.st_ctim});
                if (found)
                    found(result.files.size());
            }
        }
        return true;
    }
};

} // namespace

std::optional<AudioFileWalk> walkAudioFiles(const QByteArray& rootPath, const QStringList& extensions,
                                            const std::function<void(qsizetype)>& found) {
    Walker walker{{}, found, {}, {}};
    for (const QString& extension : extensions)
        walker.extensions.append(extension.toUtf8());
    // The result is nothing only when the root fails to open without a storage error. A storage
    // error on the root still returns a result, with storageFailure set and no files.
    if (!walker.walk(rootPath, rootPath.isValidUtf8(), &walker.result.root) && !walker.result.storageFailure)
        return std::nullopt;
    // For example, two folders both named "Disc 1" count once.
    walker.result.distinctFolderNames = walker.folderNames.size();
    // A folder that went away while it was walked (a drive pulled out, a share unmounted)
    // looks like one whose files were removed: the walk found less than the folder holds.
    if (!walker.result.storageFailure) {
        if (const int change = folderChange(rootPath, walker.result.root))
            walker.result.storageFailure = StorageFailure{rootPath, change};
    }
    return std::move(walker.result);
}

int folderChange(const QByteArray& path, const FolderIdentity& identity) {
    struct stat info {};
    // stat follows links here, unlike the lstat calls in walk.
    if (::stat(path.constData(), &info) != 0) {
        const int error = errno;
        // Errors that are not the storage's, such as a path that no longer exists, are reported as
        // ENOENT.
        return isStorageError(error) ? error : ENOENT;
    }
    if (!S_ISDIR(info.st_mode) || info.st_dev != identity.device || info.st_ino != identity.inode)
        return ENOENT;
    return 0;
}

} // namespace velmor
