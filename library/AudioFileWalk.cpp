#include "library/AudioFileWalk.h"

#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace velmor {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Walker {
    QList<QByteArray> extensions;
    AudioFileWalk result;
    QSet<QByteArray> folderNames;

    bool hasAudioExtension(const QByteArray& name) const {
        const qsizetype dot = name.lastIndexOf('.');
        if (dot <= 0)
            return false;
        return extensions.contains(name.mid(dot + 1).toLower());
    }

    // False when the folder cannot be opened. `utf8`: the folder's path is UTF-8.
    bool walk(const QByteArray& folder, bool utf8) {
        DirHandle dir(::opendir(folder.constData()));
        if (!dir)
            return false;
        QByteArrayList names;
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (name.startsWith('.'))
                continue; // hidden, and "." / ".."
            names.append(name);
        }
        dir.reset();
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : std::as_const(names)) {
            const QByteArray path =
                folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
            struct stat info {};
            if (::lstat(path.constData(), &info) != 0)
                continue;
            const bool pathUtf8 = utf8 && name.isValidUtf8();
            if (S_ISDIR(info.st_mode)) {
                folderNames.insert(name);
                walk(path, pathUtf8);
            } else if (S_ISREG(info.st_mode) && hasAudioExtension(name)) {
                if (!pathUtf8) {
                    result.notUtf8.append(path);
                    continue;
                }
                result.files.append(path);
                result.stamps.push_back({static_cast<qint64>(info.st_size), info.st_mtim, info.st_ctim});
            }
        }
        return true;
    }
};

} // namespace

std::optional<AudioFileWalk> walkAudioFiles(const QByteArray& rootPath, const QStringList& extensions) {
    Walker walker;
    for (const QString& extension : extensions)
        walker.extensions.append(extension.toUtf8());
    if (!walker.walk(rootPath, rootPath.isValidUtf8()))
        return std::nullopt;
    walker.result.distinctFolderNames = walker.folderNames.size();
    return std::move(walker.result);
}

} // namespace velmor
