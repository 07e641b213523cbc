/*
 * Encodes a folder as compact JSON with a kind tag, the path's native bytes in base64, and the
 * device and inode numbers as decimal text, and decodes it back. Creation and resolution both stat
 * the path and reject anything that is not a directory with an errno description. Resolution
 * compares the current device and inode with the stored ones to decide staleness.
 */
#include "platform/bookmarks/FolderBookmark.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmor::bookmarks {

namespace {

constexpr auto kind = u"folder-bookmark";

QString describeErrno(int error, const QString& path) {
    return u"The folder \u201C"_s + path + u"\u201D couldn\u2019t be opened: "_s +
           QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

BookmarkCreation createFolderBookmark(const QString& folderPath) {
    const QByteArray native = QFile::encodeName(folderPath);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return {std::nullopt, describeErrno(errno, folderPath)};
    if (!S_ISDIR(info.st_mode))
        return {std::nullopt, describeErrno(ENOTDIR, folderPath)};
    const QJsonObject object{{u"kind"_s, QString::fromUtf16(kind)},
                             {u"path"_s, QString::fromLatin1(native.toBase64())},
                             {u"device"_s, QString::number(static_cast<quint64>(info.st_dev))},
                             {u"inode"_s, QString::number(static_cast<quint64>(info.st_ino))}};
    return {QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

BookmarkResolution resolveFolderBookmark(const QByteArray& data) {
    // Invalid JSON or a non-object gives an empty object, which then fails the checks below as
    // corrupted.
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = object.value(u"device"_s).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(u"inode"_s).toString().toULongLong(&inodeOk);
    if (object.value(u"kind"_s).toString() != kind || !object.value(u"path"_s).isString() || !deviceOk ||
        !inodeOk)
        return {std::nullopt, false, u"The bookmark data is corrupted."_s};
    const QByteArray native = QByteArray::fromBase64(object.value(u"path"_s).toString().toLatin1());
    const QString path = QFile::decodeName(native);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return {std::nullopt, false, describeErrno(errno, path)};
    if (!S_ISDIR(info.st_mode))
        return {std::nullopt, false, describeErrno(ENOTDIR, path)};
    // Example: the bookmark stored inode 1200, and the folder was deleted and recreated at the
    // same path with inode 1350. Staleness is then true, yet the path is still returned.
    const bool stale =
        static_cast<quint64>(info.st_dev) != device || static_cast<quint64>(info.st_ino) != inode;
    return {path, stale, {}};
}

} // namespace velmor::bookmarks
