/*
 * Turns stored documents into Event, RequestItem and TopSong values field by field. A field the
 * helpers cannot read takes a fixed default, so one bad field never drops the record. Only the
 * event and chart parsers can reject a whole document; the request parser always returns a record.
 */
#include "backend/DocumentFields.h"
#include "backend/FirestoreService.h"
#include "backend/SaturatingMath.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace velmor {

std::optional<Event> FirestoreService::parseEvent(const firestore::DocumentSnapshot& document) {
    const auto& data = document.data;
    // A document without an owner is a deleted event; the owner's value is not examined.
    if (!data.contains("ownerUid"))
        return std::nullopt;
    // A missing name reads as "Event". A missing createdAt becomes the current UTC time, so two
    // parses of the same document can give different dates. eventType stays absent when
    // unreadable.
    return Event{QString::fromStdString(document.id), textField(data, "name").value_or(u"Event"_s),
                 dateField(data, "createdAt").value_or(QDateTime::currentDateTimeUtc()),
                 boolField(data, "cleanOnly").value_or(false), textField(data, "eventType")};
}

RequestItem FirestoreService::parseRequest(const QString& eventId, const QString& documentId,
                                           const firestore::MapValue& data) {
    // Absent counts read as zero. They fill the stored counts and, when the document holds no
    // score, are passed to saturatingSubtract for it.
    const qint64 likes = integerField(data, "likeCount").value_or(0);
    const qint64 dislikes = integerField(data, "dislikeCount").value_or(0);
    return RequestItem{documentId,
                       eventId,
                       textField(data, "title").value_or(QString()),
                       textField(data, "artist").value_or(QString()),
                       textField(data, "notes"),
                       dateField(data, "createdAt").value_or(QDateTime::currentDateTimeUtc()),
                       integerField(data, "score").value_or(saturatingSubtract(likes, dislikes)),
                       likes,
                       dislikes,
                       textField(data, "artworkURL")};
}

std::optional<TopSong> FirestoreService::parseTopSong(const firestore::DocumentSnapshot& document) {
    // A document with this id is rejected, so the chart streams drop it from their rows.
    if (document.id == "_metadata")
        return std::nullopt;
    const auto& data = document.data;
    // An unreadable requestCount defaults to 1, not 0; totalVotes defaults to 0.
    return TopSong{textField(data, "title").value_or(QString()),
                   textField(data, "artist").value_or(QString()),
                   integerField(data, "totalVotes").value_or(0),
                   integerField(data, "requestCount").value_or(1), textField(data, "artworkURL")};
}

} // namespace velmor
