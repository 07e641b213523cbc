#include "backend/TopSong.h"

#include "backend/RecordJson.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString TopSong::id() const {
    // QString::toLower applies the full, locale-independent Unicode mapping.
    return title.toLower() + u'|' + artist.toLower();
}

QJsonObject toJson(const TopSong& song) {
    QJsonObject object{{u"title"_s, song.title},
                       {u"artist"_s, song.artist},
                       {u"totalVotes"_s, song.totalVotes},
                       {u"requestCount"_s, song.requestCount}};
    recordjson::putOptional(object, u"artworkURL"_s, song.artworkURL);
    return object;
}

std::optional<TopSong> topSongFromJson(const QJsonObject& object) {
    bool ok = true;
    TopSong song{recordjson::text(object, u"title"_s, ok), recordjson::text(object, u"artist"_s, ok),
                 recordjson::integer(object, u"totalVotes"_s, ok),
                 recordjson::integer(object, u"requestCount"_s, ok),
                 recordjson::optionalText(object, u"artworkURL"_s, ok)};
    if (!ok)
        return std::nullopt;
    return song;
}

} // namespace velmor
