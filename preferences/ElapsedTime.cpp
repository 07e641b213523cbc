/*
 * Turns the time between two instants into at most two adjacent units, largest first, and drops
 * the rest.
 */
#include "preferences/ElapsedTime.h"

#include <QStringList>
#include <array>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QString amount(qint64 count, const QString& unit) {
    return QString::number(count) + u' ' + unit + (count == 1 ? QString() : u"s"_s);
}

} // namespace

QString elapsedTimeText(const QDateTime& since, const QDateTime& now) {
    qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    struct Unit {
        QString name;
        qint64 seconds;
    };
    const std::array<Unit, 5> units{
        {{u"week"_s, 7 * 86400}, {u"day"_s, 86400}, {u"hour"_s, 3600}, {u"minute"_s, 60}, {u"second"_s, 1}}};
    QStringList parts;
    for (const Unit& unit : units) {
        const qint64 count = seconds / unit.seconds;
        if (count == 0 && parts.isEmpty())
            continue;
        if (count > 0)
            parts.append(amount(count, unit.name));
        seconds -= count * unit.seconds;
        // Stops after two parts or at the first zero after a leading unit: 3605 seconds gives "1
        // hour", not "1 hour, 5 seconds", while 3725 gives "1 hour, 2 minutes".
        if (parts.size() == 2 || (!parts.isEmpty() && count == 0))
            break;
    }
    // When nothing was counted, as for zero or a future instant, the text reads "0 seconds".
    return parts.isEmpty() ? amount(0, u"second"_s) : parts.join(u", "_s);
}

} // namespace velmor
