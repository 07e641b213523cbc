// The match cache file's JSON form: MatchCacheActor's conversions, kept apart from its
// store so that the reader builds alone (the fuzz targets compile it without the rest).
#include "platform/json/JsonSalvage.h"
#include "platform/json/StrictJson.h"
#include "workspace/LiftedArtwork.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/MatchCacheFileText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Records one decoding fault, prefixed by its place when one is given: where "match 2" and what
// "request unreadable" give "match 2: request unreadable". With no `faults` list the fault is
// dropped, so callers can decode without collecting faults.
void note(QStringList* faults, const QString& where, const QString& what) {
    if (faults)
        faults->append(where.isEmpty() ? what : where + u": "_s + what);
}

// An optional member: absent when missing or null; a value of another kind also reads as
// absent, and is a fault.
template <typename T, typename Read>
std::optional<T> optionalMember(const QJsonObject& object, const QString& key, Read read, QStringList* faults,
                                const QString& where) {
    // The reader clears `ok` when the member holds a value of the wrong kind and hands back
    // nothing. The member then reads as absent, and only a fault line tells it apart from a
    // missing one.
    bool ok = true;
    std::optional<T> value = read(object, key, ok);
    if (!ok)
        note(faults, where, u"\""_s + key + u"\" unreadable"_s);
    return value;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key, QStringList* faults,
                                    const QString& where) {
    // Optional text members (notes, artwork URL, album) go through this. A wrong kind costs only
    // that member, never the request or file that holds it.
    return optionalMember<QString>(
        object, key,
        [](const QJsonObject& o, const QString& k, bool& ok) { return strictjson::optionalText(o, k, ok); },
        faults, where);
}

} // namespace

QJsonObject MatchCacheActor::requestToDictionary(const RequestItem& request) {
    // Every required member is written unconditionally, under the same keys that
    // requestFromDictionary demands. The date is written as internet date-time text.
    QJsonObject object{{u"id"_s, request.id},
                       {u"eventId"_s, request.eventId},
                       {u"title"_s, request.title},
                       {u"artist"_s, request.artist},
                       {u"createdAt"_s, strictjson::internetDateText(request.createdAt)},
                       {u"score"_s, request.score},
                       {u"likeCount"_s, request.likeCount},
                       {u"dislikeCount"_s, request.dislikeCount}};
    // Notes and artwork URL are handed to putOptional, which gets the value even when it is empty.
    // On reading, a wrong kind here is only a fault, not a lost request.
    strictjson::putOptional(object, u"notes"_s, request.notes);
    strictjson::putOptional(object, u"artworkURL"_s, request.artworkURL);
    return object;
}

QJsonObject MatchCacheActor::fileToDictionary(const MusicLibraryFile& file) {
    // The stored id is written but never trusted on reading: fileFromDictionary rebuilds it from
    // the path.
    QJsonObject object{{u"id"_s, file.id},
                       {u"filePath"_s, file.filePath},
                       {u"fileName"_s, file.fileName},
                       {u"title"_s, file.title},
                       {u"artist"_s, file.artist},
                       {u"fileSize"_s, file.fileSize},
                       {u"lastModified"_s, strictjson::internetDateText(file.lastModified)}};
    strictjson::putOptional(object, u"album"_s, file.album);
    // A length JSON cannot hold is left out rather than lose the whole entry.
    if (file.duration && std::isfinite(*file.duration))
        object.insert(u"duration"_s, *file.duration);
    // The tempo is written only when known. Reading it back accepts only an integer under "bpm".
    if (file.bpm)
        object.insert(u"bpm"_s, *file.bpm);
    // A cover whose cache file can no longer give it is written as none.
    if (const std::optional<QByteArray> artwork =
            file.artworkData ? file.artworkData->toBase64() : std::nullopt)
        object.insert(u"artworkData"_s, QString::fromLatin1(*artwork));
    return object;
}

QJsonObject MatchCacheActor::songMatchToDictionary(const SongMatch& match) {
    // Candidates keep their list order in the array. A candidate that fails on reading is dropped
    // alone, not with its match.
    QJsonArray candidates;
    for (const MusicLibraryFile& file : match.potentialMatches)
        candidates.append(fileToDictionary(file));
    QJsonObject object{{u"id"_s, match.id},
                       {u"request"_s, requestToDictionary(match.request)},
                       {u"potentialMatches"_s, candidates},
                       {u"isSkipped"_s, match.isSkipped}};
    // `isSkipped` is always written. `selectedFile` is left out when nothing is chosen, and its
    // absence reads back as no choice without a fault.
    if (match.selectedFile)
        object.insert(u"selectedFile"_s, fileToDictionary(*match.selectedFile));
    return object;
}

std::optional<RequestItem> MatchCacheActor::requestFromDictionary(const QJsonObject& object,
                                                                  QStringList* faults, const QString& where) {
    // Each required read can clear `ok`, and the reads after it still run. A single unreadable
    // member among the eight drops the whole request, and with it the match.
    bool ok = true;
    RequestItem request;
    request.id = strictjson::text(object, u"id"_s, ok);
    request.eventId = strictjson::text(object, u"eventId"_s, ok);
    request.title = strictjson::text(object, u"title"_s, ok);
    request.artist = strictjson::text(object, u"artist"_s, ok);
    request.createdAt = strictjson::internetDate(object, u"createdAt"_s, ok);
    request.score = strictjson::integer(object, u"score"_s, ok);
    request.likeCount = strictjson::integer(object, u"likeCount"_s, ok);
    request.dislikeCount = strictjson::integer(object, u"dislikeCount"_s, ok);
    if (!ok) {
        note(faults, where, u"request unreadable"_s);
        return std::nullopt;
    }
    // These are read only once the request is known to stand, so their faults are noted while the
    // request is kept.
    request.notes = optionalText(object, u"notes"_s, faults, where);
    request.artworkURL = optionalText(object, u"artworkURL"_s, faults, where);
    return request;
}

std::optional<MusicLibraryFile> MatchCacheActor::fileFromDictionary(const QJsonObject& object,
                                                                    QStringList* faults, const QString& where,
                                                                    const LiftedArtwork* lifted) {
    // Only the path, names, size and date are required. Id, album, duration, tempo and artwork
    // cannot make the file unreadable.
    bool ok = true;
    MusicLibraryFile file;
    file.filePath = strictjson::text(object, u"filePath"_s, ok);
    file.fileName = strictjson::text(object, u"fileName"_s, ok);
    file.title = strictjson::text(object, u"title"_s, ok);
    file.artist = strictjson::text(object, u"artist"_s, ok);
    file.fileSize = strictjson::integer(object, u"fileSize"_s, ok, 0);
    file.lastModified = strictjson::internetDate(object, u"lastModified"_s, ok);
    if (!ok) {
        note(faults, where, u"file unreadable"_s);
        return std::nullopt;
    }
    file.id = MusicLibraryFile::makeId(file.filePath); // whatever the stored id says
    file.album = optionalText(object, u"album"_s, faults, where);
    // A duration below zero counts as unreadable, like a value of the wrong kind. For example,
    // -3.5 leaves the duration absent and notes "\"duration\" unreadable".
    file.duration = optionalMember<double>(
        object, u"duration"_s,
        [](const QJsonObject& o, const QString& k, bool& read) {
            std::optional<double> seconds = strictjson::optionalNumber(o, k, read);
            if (seconds && *seconds < 0) {
                read = false;
                seconds.reset();
            }
            return seconds;
        },
        faults, where);
    file.bpm = optionalMember<qint64>(
        object, u"bpm"_s,
        [](const QJsonObject& o, const QString& k, bool& read) {
            return strictjson::optionalInteger(o, k, read);
        },
        faults, where);
    // Artwork lifted out of the text before parsing is found by its mark.
    const QJsonValue artwork = object.value(u"artworkData"_s);
    // When the text came with lifted artwork, a string here is first looked up as a mark. A match
    // ends the decoding with that artwork. Otherwise the string is read as the member's own bytes,
    // so files without lifted artwork still decode.
    if (std::optional<ArtworkData> liftedArtwork =
            lifted && artwork.isString() ? lifted->artworkOf(artwork.toString()) : std::nullopt) {
        file.artworkData = std::move(*liftedArtwork);
        return file;
    }
    file.artworkData = optionalMember<QByteArray>(
        object, u"artworkData"_s,
        [](const QJsonObject& o, const QString& k, bool& read) {
            return strictjson::optionalBytes(o, k, read);
        },
        faults, where);
    return file;
}

std::optional<SongMatch> MatchCacheActor::songMatchFromDictionary(const QJsonObject& object,
                                                                  QStringList* faults, const QString& where,
                                                                  const LiftedArtwork* lifted) {
    // The id, skip flag, request object and candidate array are all required. Any one of them
    // missing or of the wrong kind drops the match with a single fault.
    bool ok = true;
    const QString id = strictjson::text(object, u"id"_s, ok);
    const bool isSkipped = strictjson::boolean(object, u"isSkipped"_s, ok);
    const QJsonValue request = object.value(u"request"_s);
    const QJsonValue candidates = object.value(u"potentialMatches"_s);
    if (!ok || !request.isObject() || !candidates.isArray()) {
        note(faults, where, u"match unreadable"_s);
        return std::nullopt;
    }
    std::optional<RequestItem> decodedRequest = requestFromDictionary(request.toObject(), faults, where);
    if (!decodedRequest)
        return std::nullopt;
    QList<MusicLibraryFile> files;
    const QJsonArray candidateArray = candidates.toArray();
    // Each candidate is decoded on its own, under a place such as "match 2 candidate 0". One that
    // is not an object, or does not read, is skipped, and the rest are kept.
    for (qsizetype i = 0; i < candidateArray.size(); ++i) {
        const QString candidateWhere = where + u" candidate "_s + QString::number(i);
        std::optional<MusicLibraryFile> file;
        if (candidateArray[i].isObject())
            file = fileFromDictionary(candidateArray[i].toObject(), faults, candidateWhere, lifted);
        else
            note(faults, candidateWhere, u"not an object"_s);
        if (file)
            files.append(std::move(*file));
    }
    std::optional<MusicLibraryFile> selected;
    const QJsonValue selectedValue = object.value(u"selectedFile"_s);
    // A selected file that is present but unreadable leaves the match without a choice rather than
    // dropping it. The fault is still noted.
    if (selectedValue.isObject())
        selected = fileFromDictionary(selectedValue.toObject(), faults, where + u" selected file"_s, lifted);
    else if (!selectedValue.isUndefined())
        note(faults, where, u"\"selectedFile\" not an object"_s);
    return SongMatch(id, std::move(*decodedRequest), std::move(files), std::move(selected), isSkipped);
}

QByteArray MatchCacheActor::encodeCacheFile(const QString& eventId, const Entry& entry,
                                            const QDateTime& cachedAt) {
    QByteArray out;
    // The entry's own members go into the opening text, the matches follow in stored order, and
    // the closing comes last. Each match is told whether it is the first, and the closing whether
    // any match was written, so the text helpers can lay out the array.
    matchcachetext::appendOpening(out, eventId, entry.requestIds, entry.cleanOnly, entry.libraryChanged,
                                  entry.skippedByDJ, cachedAt);
    for (qsizetype i = 0; i < entry.matches.size(); ++i)
        matchcachetext::appendMatch(out, entry.matches[i], i == 0);
    matchcachetext::appendClosing(out, !entry.matches.isEmpty());
    return out;
}

std::optional<MatchCacheActor::Entry> MatchCacheActor::decodeCacheFile(const QByteArray& bytes,
                                                                       QStringList* faults) {
    // Artwork is lifted out of the raw bytes before the JSON is parsed. Both forms then share one
    // decoder.
    return decodeCacheFile(LiftedArtwork::of(bytes), faults);
}

std::optional<MatchCacheActor::Entry> MatchCacheActor::decodeCacheFile(const LiftedArtwork& file,
                                                                       QStringList* faults) {
    QStringList found;
    // The salvaging reader returns what it could parse, along with a fault line. A root that is
    // not an object becomes an empty object, so every member below reads as missing.
    const strictjson::SalvagedJson document = strictjson::readDocument(file.text(), QJsonValue::Object);
    if (!document.fault.isEmpty())
        found.append(document.fault);
    const QJsonObject root = document.value.toObject();

    Entry entry;
    const QJsonValue ids = root.value(u"requestIds"_s);
    // Ids that are missing or of another kind only add faults; the loop then runs over an empty
    // array. Ids that are not text are skipped one by one.
    if (!ids.isArray())
        found.append(u"\"requestIds\" unreadable"_s);
    for (const QJsonValue& id : ids.toArray()) {
        if (id.isString())
            entry.requestIds.insert(id.toString());
        else
            found.append(u"a request id that is not text"_s);
    }
    const QJsonValue matches = root.value(u"matches"_s);
    if (!matches.isArray())
        found.append(u"\"matches\" unreadable"_s);
    const QJsonArray matchArray = matches.toArray();
    QSet<QString> matchedIds;
    // `matchedIds` gathers the ids of the matches that decode, for the repair of requestIds below.
    for (qsizetype i = 0; i < matchArray.size(); ++i) {
        const QString where = u"match "_s + QString::number(i);
        std::optional<SongMatch> match;
        if (matchArray[i].isObject())
            match = songMatchFromDictionary(matchArray[i].toObject(), &found, where, &file);
        else
            found.append(where + u": not an object"_s);
        if (match) {
            matchedIds.insert(match->id);
            entry.matches.append(std::move(*match));
        }
    }
    if (const QJsonValue cleanOnly = root.value(u"cleanOnly"_s); cleanOnly.isBool())
        entry.cleanOnly = cleanOnly.toBool();
    else if (!cleanOnly.isUndefined())
        found.append(u"\"cleanOnly\" unreadable"_s);
    // Absent in files of current matches. When it cannot be read the matches are taken as
    // made against an older library: matching them afresh keeps every decision of the DJ's,
    // trusting them could keep candidates a scan has replaced.
    if (const QJsonValue changed = root.value(u"libraryChanged"_s); changed.isBool()) {
        entry.libraryChanged = changed.toBool();
    } else if (!changed.isUndefined()) {
        // An unreadable flag is taken as true, so the requests are matched afresh. A missing flag
        // keeps the default false.
        entry.libraryChanged = true;
        found.append(u"\"libraryChanged\" unreadable"_s);
    }
    // Absent in files without such skips; of one that cannot be read, the ids that can.
    if (const QJsonValue skipped = root.value(u"skippedByDJ"_s); skipped.isArray()) {
        for (const QJsonValue& id : skipped.toArray()) {
            if (id.isString())
                entry.skippedByDJ.insert(id.toString());
            else
                found.append(u"a skipped request id that is not text"_s);
        }
    } else if (!skipped.isUndefined()) {
        found.append(u"\"skippedByDJ\" unreadable"_s);
    }

    // Any fault replaces the stored request ids with those of the matches read. For example, ids
    // {a, b, c} with c's match unreadable become {a, b}, and c is matched afresh. A damaged file
    // with no readable match yields nothing, while a whole file with no matches still yields its
    // entry.
    if (!found.isEmpty()) {
        // Every stored request has its match, so the matches read tell which requests are
        // still matched; the others are matched afresh rather than left without a row.
        entry.requestIds = matchedIds;
        if (faults)
            faults->append(found);
        if (entry.matches.isEmpty())
            return std::nullopt;
    }
    return entry;
}

} // namespace velmor
