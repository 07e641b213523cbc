/*
 * Turns a playlist file's address into its entries. readText accepts only a local path that is not
 * a folder, reads all of its bytes and keeps them only if they are strict UTF-8; each of these
 * failures is a fileReadError naming the file. importPlaylist then rejects text with no
 * characters, parses the text through parseM3U8 and rejects a result with no tracks. The playlist
 * is named after the file. Emptiness is checked before parsing, so an empty file reports emptyFile
 * rather than noTracksFound.
 */
#include "sources/M3U8PlaylistImporter.h"

#include "platform/log/Log.h"
#include "sources/M3U8ImportError.h"
#include "sources/Utf8Text.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The file's whole text, read synchronously: the file is small and local.
QString readText(const QUrl& fileUrl) {
    if (!fileUrl.isLocalFile())
        throw M3U8ImportError::fileReadError(u"The address \""_s + fileUrl.toDisplayString() +
                                             u"\" is not a file on this computer."_s);
    const QString path = fileUrl.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // Tested before the open, so a folder gets its own message rather than the text of an open or
    // read error.
    if (QFileInfo(path).isDir())
        throw M3U8ImportError::fileReadError(u"The file \""_s + name + u"\" is a folder."_s);
    if (!file.open(QIODevice::ReadOnly))
        throw M3U8ImportError::fileReadError(u"The file \""_s + name + u"\" couldn't be opened: "_s +
                                             file.errorString() + u'.');
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when reading fails, so the device error is checked on
    // its own, and a partial read is never parsed.
    if (file.error() != QFileDevice::NoError)
        throw M3U8ImportError::fileReadError(u"The file \""_s + name + u"\" couldn't be read: "_s +
                                             file.errorString() + u'.');
    // No other encoding is tried: bytes that strictUtf8 refuses end the import here.
    std::optional<QString> text = strictUtf8(bytes);
    if (!text)
        throw M3U8ImportError::fileReadError(u"The file \""_s + name +
                                             u"\" couldn't be opened because it isn't UTF-8 text."_s);
    return *std::move(text);
}

} // namespace

QList<M3U8Track> M3U8PlaylistImporter::parseM3U8(QStringView text) {
    QList<M3U8Track> tracks = M3U8Parser::parse(text);
    logLine(u"📥 Parsed "_s + QString::number(tracks.size()) + u" tracks from M3U8 file"_s);
    return tracks;
}

QCoro::Task<M3U8PlaylistData> M3U8PlaylistImporter::importPlaylist(QUrl fileUrl) const {
    const QString text = readText(fileUrl);
    // This catches zero characters only: a file of blanks or "#" lines passes here and ends as
    // noTracksFound below.
    if (text.isEmpty())
        throw M3U8ImportError::emptyFile();
    M3U8PlaylistData playlist;
    playlist.tracks = parseM3U8(text);
    if (playlist.tracks.isEmpty())
        throw M3U8ImportError::noTracksFound();
    // completeBaseName drops only the last extension: "Warm up.set.m3u8" becomes "Warm up.set".
    playlist.playlistName = QFileInfo(fileUrl.toLocalFile()).completeBaseName();
    playlist.trackCount = int(playlist.tracks.size());
    co_return playlist;
}

} // namespace velmor
