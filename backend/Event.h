#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor {

// One event. Its id is the join code and the id of its document in "events".
//
// Points in time are QDateTime in UTC. The database keeps microseconds, QDateTime
// milliseconds; the parsers truncate to the millisecond, so a record read twice from the
// same document compares equal, and two records differ in time exactly when their
// milliseconds do. Nothing in the program orders or shows times more finely.
struct Event {
    QString id;
    QString name;
    QDateTime createdAt;
    bool cleanOnly = false;
    // The raw text of an EventType, held unchanged even when it names no case.
    std::optional<QString> eventType;

    friend bool operator==(const Event&, const Event&) = default;
};

size_t qHash(const Event& event, size_t seed = 0);

// The JSON form: one key per field; an absent type is left out.
QJsonObject toJson(const Event& event);
std::optional<Event> eventFromJson(const QJsonObject& object);

} // namespace velmor

template <> struct std::hash<velmor::Event> {
    size_t operator()(const velmor::Event& event) const noexcept { return velmor::qHash(event); }
};
