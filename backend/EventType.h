#pragma once

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

namespace velmor {

// The kinds of event. The raw text is both the label the DJ sees and the value an
// event document stores under "eventType".
enum class EventType { wedding, schoolDance, corporateEvent, privateParty };

// Every case, in the order of every list of event types.
inline constexpr std::array<EventType, 4> allEventTypes{EventType::wedding, EventType::schoolDance,
                                                        EventType::corporateEvent, EventType::privateParty};

QString rawValue(EventType type);
// The case whose raw text equals the text exactly (case-sensitive, untrimmed).
std::optional<EventType> eventTypeFromRawValue(const QString& text);

QJsonValue toJson(EventType type);
// Only one of the four raw texts decodes.
std::optional<EventType> eventTypeFromJson(const QJsonValue& value);

inline size_t qHash(EventType type, size_t seed = 0) {
    return qHash(rawValue(type), seed);
}

} // namespace velmor

template <> struct std::hash<velmor::EventType> {
    size_t operator()(velmor::EventType type) const noexcept { return velmor::qHash(type); }
};
