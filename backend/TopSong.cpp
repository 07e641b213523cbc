/*
 * Encodes a TopSong as JSON, decodes it with strict field readers, and computes its id from the
 * lower-cased title and artist.
 */
#include "backend/TopSong.h"

#include "platform/json/StrictJson.h"

using namespace Qt::StringLiterals;

namespace velmor {

// Unlike the aggregation's group key, this result is not Unicode-normalized, so a precomposed
// accent and a combining one give different ids.
QString TopSong::id() const {
    // QString::toLower applies the full, locale-independent Unicode mapping.
    return title.toLower() + u'|' + artist.toLower();
}

QJsonObject toJson(const TopSong& song) {
    QJsonObject object{{u"title"_s, song.title},
                       {u"artist"_s, song.artist},
                       {u"totalVotes"_s, song.totalVotes},
                       {u"requestCount"_s, song.requestCount}};
    strictjson::putOptional(object, u"artworkURL"_s, song.artworkURL);
    return object;
}

std::optional<TopSong> topSongFromJson(const QJsonObject& object) {
    // All five readers share one ok flag; if it ends false, the whole decode gives nullopt instead
    // of a partial song.
    bool ok = true;
    TopSong song{strictjson::text(object, u"title"_s, ok), strictjson::text(object, u"artist"_s, ok),
                 strictjson::integer(object, u"totalVotes"_s, ok),
                 strictjson::integer(object, u"requestCount"_s, ok),
                 strictjson::optionalText(object, u"artworkURL"_s, ok)};
    if (!ok)
        return std::nullopt;
    return song;
}

} // namespace velmor
