/*
 * Gives a library record its derived values: the shown length, the id built from a path, a hash
 * that agrees with equality, and the conversion to and from the cache's JSON object. The hash and
 * both JSON functions each visit all eleven fields. A field added to the record must be added to
 * each of them, and to the reader's braced list in declaration order.
 */
#include "library/MusicLibraryFile.h"

#include "platform/json/StrictJson.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QUuid>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmor {

QString MusicLibraryFile::formattedDuration() const {
    if (!duration)
        return u"Unknown"_s;
    const double value = *duration;
    // No text is defined for a length outside the integer range; show it as unknown
    // rather than overflow.
    if (!std::isfinite(value) || std::fabs(value) >= static_cast<double>(std::numeric_limits<qint64>::max()))
        return u"Unknown"_s;
    // For example, 3725.9 seconds truncate to 3725 and give "62:05", since minutes are never split
    // into hours.
    const auto totalSeconds = static_cast<qint64>(value); // truncates toward zero
    const qint64 minutes = totalSeconds / 60;
    const qint64 seconds = totalSeconds % 60;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
}

QString MusicLibraryFile::makeId(const QByteArray& pathBytes) {
    // The decoded text is used only to learn whether the bytes are valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(pathBytes);
    // A new random id comes from every call, so the same undecodable path gets a different id each
    // time.
    if (decoder.hasError())
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // This is Base64 of the raw bytes, so it matches the other overload for the same path: "/a"
    // gives L2E= either way.
    return QString::fromLatin1(pathBytes.toBase64());
}

QString MusicLibraryFile::makeId(const QString& path) {
    // A lone surrogate has no UTF-8 form.
    if (!path.isValidUtf16())
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QString::fromLatin1(path.toUtf8().toBase64());
}

size_t qHash(const MusicLibraryFile& file, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, file.id);
    seed = combine(seed, file.filePath);
    seed = combine(seed, file.fileName);
    seed = combine(seed, file.title);
    seed = combine(seed, file.artist);
    // Presence is hashed before the value, so an absent field and a present one hash differently.
    seed = combine(seed, file.album.has_value());
    if (file.album)
        seed = combine(seed, *file.album);
    seed = combine(seed, file.duration.has_value());
    // 0.0 and -0.0 are equal, so they must hash alike.
    if (file.duration && *file.duration != 0.0)
        seed = combine(seed, *file.duration);
    seed = combine(seed, file.bpm.has_value());
    if (file.bpm)
        seed = combine(seed, *file.bpm);
    seed = combine(seed, file.fileSize);
    // Hashed by instant, as equality compares dates, so one moment seen in two time zones hashes
    // alike.
    seed = combine(seed, file.lastModified.toMSecsSinceEpoch());
    seed = combine(seed, file.artworkData.has_value());
    if (file.artworkData)
        seed = combine(seed, *file.artworkData);
    return seed;
}

std::optional<QJsonObject> toJson(const MusicLibraryFile& file) {
    // JSON has no form for infinity or NaN.
    if (file.duration && !std::isfinite(*file.duration))
        return std::nullopt;
    QJsonObject object{{u"id"_s, file.id},
                       {u"filePath"_s, file.filePath},
                       {u"fileName"_s, file.fileName},
                       {u"title"_s, file.title},
                       {u"artist"_s, file.artist},
                       {u"fileSize"_s, file.fileSize},
                       {u"lastModified"_s, strictjson::toReferenceSeconds(file.lastModified)}};
    if (file.album)
        object.insert(u"album"_s, *file.album);
    if (file.duration)
        object.insert(u"duration"_s, *file.duration);
    if (file.bpm)
        object.insert(u"bpm"_s, *file.bpm);
    // A cover whose cache file can no longer give it is written as none.
    if (const std::optional<QByteArray> artwork =
            file.artworkData ? file.artworkData->toBase64() : std::nullopt)
        object.insert(u"artworkData"_s, QString::fromLatin1(*artwork));
    return object;
}

std::optional<MusicLibraryFile> musicLibraryFileFromJson(const QJsonObject& object) {
    bool ok = true;
    // Every reader clears the one shared ok on a missing or mistyped field, so any fault discards
    // the whole record. The initializers fill the fields in declaration order, so their order here
    // must match the struct's.
    MusicLibraryFile file{strictjson::text(object, u"id"_s, ok),
                          strictjson::text(object, u"filePath"_s, ok),
                          strictjson::text(object, u"fileName"_s, ok),
                          strictjson::text(object, u"title"_s, ok),
                          strictjson::text(object, u"artist"_s, ok),
                          strictjson::optionalText(object, u"album"_s, ok),
                          strictjson::optionalNumber(object, u"duration"_s, ok),
                          strictjson::optionalInteger(object, u"bpm"_s, ok),
                          strictjson::integer(object, u"fileSize"_s, ok),
                          strictjson::referenceDate(object, u"lastModified"_s, ok),
                          strictjson::optionalBytes(object, u"artworkData"_s, ok)};
    if (!ok)
        return std::nullopt;
    return file;
}

} // namespace velmor
