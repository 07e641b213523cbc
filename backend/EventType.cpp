/*
 * Converts EventType cases to and from their stored texts. Decoding searches allEventTypes, so it
 * accepts exactly the texts rawValue returns.
 */
#include "backend/EventType.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString rawValue(EventType type) {
    switch (type) {
    case EventType::wedding:
        return u"Wedding"_s;
    case EventType::schoolDance:
        return u"School Dance"_s;
    case EventType::corporateEvent:
        return u"Corporate Event"_s;
    case EventType::privateParty:
        return u"Private Party"_s;
    }
    // Reached only for a value outside the four cases. The empty text it returns matches no case
    // when decoding.
    return {};
}

std::optional<EventType> eventTypeFromRawValue(const QString& text) {
    for (EventType type : allEventTypes) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

QJsonValue toJson(EventType type) {
    return rawValue(type);
}

std::optional<EventType> eventTypeFromJson(const QJsonValue& value) {
    // A non-string JSON value, such as a number, is rejected before any text is compared.
    if (!value.isString())
        return std::nullopt;
    return eventTypeFromRawValue(value.toString());
}

} // namespace velmor
