/*
 * Converts a RequestItem to and from a JSON object using the strictjson readers and writers.
 * Decoding shares one success flag across all fields and returns nothing if any field fails.
 */
#include "backend/RequestItem.h"

#include "platform/json/StrictJson.h"

using namespace Qt::StringLiterals;

namespace velmor {

QJsonObject toJson(const RequestItem& request) {
    QJsonObject object{{u"id"_s, request.id},
                       {u"eventId"_s, request.eventId},
                       {u"title"_s, request.title},
                       {u"artist"_s, request.artist}};
    strictjson::putOptional(object, u"notes"_s, request.notes);
    object.insert(u"createdAt"_s, strictjson::isoDateValue(request.createdAt));
    object.insert(u"score"_s, request.score);
    object.insert(u"likeCount"_s, request.likeCount);
    object.insert(u"dislikeCount"_s, request.dislikeCount);
    strictjson::putOptional(object, u"artworkURL"_s, request.artworkURL);
    return object;
}

std::optional<RequestItem> requestItemFromJson(const QJsonObject& object) {
    // Every reader below shares this one flag. The record is kept only if the flag is still true
    // after all ten fields are read.
    bool ok = true;
    // The fields are read positionally in RequestItem's member order, so a reordered struct would
    // silently swap values. Score and both counts are read as integers.
    RequestItem request{strictjson::text(object, u"id"_s, ok),
                        strictjson::text(object, u"eventId"_s, ok),
                        strictjson::text(object, u"title"_s, ok),
                        strictjson::text(object, u"artist"_s, ok),
                        strictjson::optionalText(object, u"notes"_s, ok),
                        strictjson::isoDate(object, u"createdAt"_s, ok),
                        strictjson::integer(object, u"score"_s, ok),
                        strictjson::integer(object, u"likeCount"_s, ok),
                        strictjson::integer(object, u"dislikeCount"_s, ok),
                        strictjson::optionalText(object, u"artworkURL"_s, ok)};
    if (!ok)
        return std::nullopt;
    return request;
}

} // namespace velmor
