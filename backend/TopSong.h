#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor {

// One chart row. It has no stored identity: id() is computed from title and artist.
struct TopSong {
    QString title;
    QString artist;
    qint64 totalVotes = 0;
    qint64 requestCount = 0;
    std::optional<QString> artworkURL;

    // The title lower-cased, "|", the artist lower-cased (full Unicode lower-case
    // mapping, locale-independent, nothing trimmed). Also the aggregated charts'
    // grouping key.
    QString id() const;

    friend bool operator==(const TopSong&, const TopSong&) = default;
};

// The JSON form of the five stored fields; id() is not encoded.
QJsonObject toJson(const TopSong& song);
std::optional<TopSong> topSongFromJson(const QJsonObject& object);

} // namespace velmor
