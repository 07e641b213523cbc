#include "backend/RequestItem.h"

#include "backend/RecordJson.h"

using namespace Qt::StringLiterals;

namespace velmor {

QJsonObject toJson(const RequestItem& request) {
    QJsonObject object{{u"id"_s, request.id},
                       {u"eventId"_s, request.eventId},
                       {u"title"_s, request.title},
                       {u"artist"_s, request.artist}};
    recordjson::putOptional(object, u"notes"_s, request.notes);
    object.insert(u"createdAt"_s, recordjson::fromDate(request.createdAt));
    object.insert(u"score"_s, request.score);
    object.insert(u"likeCount"_s, request.likeCount);
    object.insert(u"dislikeCount"_s, request.dislikeCount);
    recordjson::putOptional(object, u"artworkURL"_s, request.artworkURL);
    return object;
}

std::optional<RequestItem> requestItemFromJson(const QJsonObject& object) {
    bool ok = true;
    RequestItem request{recordjson::text(object, u"id"_s, ok),
                        recordjson::text(object, u"eventId"_s, ok),
                        recordjson::text(object, u"title"_s, ok),
                        recordjson::text(object, u"artist"_s, ok),
                        recordjson::optionalText(object, u"notes"_s, ok),
                        recordjson::date(object, u"createdAt"_s, ok),
                        recordjson::integer(object, u"score"_s, ok),
                        recordjson::integer(object, u"likeCount"_s, ok),
                        recordjson::integer(object, u"dislikeCount"_s, ok),
                        recordjson::optionalText(object, u"artworkURL"_s, ok)};
    if (!ok)
        return std::nullopt;
    return request;
}

} // namespace velmor
