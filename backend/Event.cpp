/*
 * Hashes an Event over the same fields equality compares, and converts it to and from strict JSON.
 * Parsing rejects the whole object when any required field is missing or mistyped.
 */
#include "backend/Event.h"

#include "platform/json/StrictJson.h"

using namespace Qt::StringLiterals;

namespace velmor {

// createdAt enters as milliseconds since the epoch, the same precision the parsers keep, so equal
// events hash equally.
size_t qHash(const Event& event, size_t seed) {
    // The type's presence takes part, so "no type" and an empty type hash apart.
    return qHashMulti(seed, event.id, event.name, event.createdAt.toMSecsSinceEpoch(), event.cleanOnly,
                      event.eventType.has_value(), event.eventType.value_or(QString()));
}

QJsonObject toJson(const Event& event) {
    QJsonObject object{{u"id"_s, event.id},
                       {u"name"_s, event.name},
                       {u"createdAt"_s, strictjson::isoDateValue(event.createdAt)},
                       {u"cleanOnly"_s, event.cleanOnly}};
    strictjson::putOptional(object, u"eventType"_s, event.eventType);
    return object;
}

std::optional<Event> eventFromJson(const QJsonObject& object) {
    // Each strict reader clears ok on a bad field instead of throwing. All five readers run before
    // the check, so one bad field rejects the object.
    bool ok = true;
    Event event{strictjson::text(object, u"id"_s, ok), strictjson::text(object, u"name"_s, ok),
                strictjson::isoDate(object, u"createdAt"_s, ok),
                strictjson::boolean(object, u"cleanOnly"_s, ok),
                strictjson::optionalText(object, u"eventType"_s, ok)};
    if (!ok)
        return std::nullopt;
    return event;
}

} // namespace velmor
