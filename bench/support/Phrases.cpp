/*
 * Draws count words from a fixed list of 24, each uniformly and with repeats allowed, and
 * capitalises the first letter of the first word, so count 2 might give "Neon river".
 */
#include "bench/support/Phrases.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace velmor::bench {

QString phrase(QRandomGenerator& random, int count) {
    static const QStringList words{u"midnight"_s, u"river"_s,    u"golden"_s,  u"echo"_s,    u"storm"_s,
                                   u"dancing"_s,  u"velvet"_s,   u"neon"_s,    u"summer"_s,  u"shadow"_s,
                                   u"harbor"_s,   u"electric"_s, u"crystal"_s, u"thunder"_s, u"paper"_s,
                                   u"lunar"_s,    u"highway"_s,  u"wild"_s,    u"silver"_s,  u"fire"_s,
                                   u"ocean"_s,    u"broken"_s,   u"heart"_s,   u"city"_s};
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(words.at(random.bounded(static_cast<int>(words.size()))));
    // Requires count to be at least 1: parts.first() is not allowed on an empty list.
    parts.first()[0] = parts.first()[0].toUpper();
    return parts.join(u' ');
}

} // namespace velmor::bench
