#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor {

// One song request of an event. Its id is the id of its document in the event's
// "requests" collection (or a fresh UUID for a record built locally after a
// submission). Times as in Event.
struct RequestItem {
    QString id;
    QString eventId;
    QString title;
    QString artist;
    std::optional<QString> notes;
    QDateTime createdAt;
    qint64 score = 0;
    qint64 likeCount = 0;
    qint64 dislikeCount = 0;
    std::optional<QString> artworkURL;

    friend bool operator==(const RequestItem&, const RequestItem&) = default;
};

QJsonObject toJson(const RequestItem& request);
std::optional<RequestItem> requestItemFromJson(const QJsonObject& object);

} // namespace velmor
