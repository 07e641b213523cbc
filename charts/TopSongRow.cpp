/*
 * Gives the top-100 rows their look by filling a ChartSongRow::Look with this class's rank-colour
 * and request-count functions and handing it to the base row.
 */
#include "charts/TopSongRow.h"

#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

ChartSongRow::Look topSongLook() {
    ChartSongRow::Look look;
    look.rankColor = &TopSongRow::rankColor;
    look.requestCountText = &TopSongRow::requestCountText;
    return look;
}

} // namespace

TopSongRow::TopSongRow(int rank, const TopSong& song, QNetworkAccessManager* network, QWidget* parent)
    : ChartSongRow(topSongLook(), rank, song, network, parent) {}

// Ranks 1, 2 and 3 get yellow, grey and orange. Every other rank, including 0 or a negative one,
// gets the primary text colour.
QColor TopSongRow::rankColor(int rank) {
    switch (rank) {
    case 1:
        return style::color::yellow();
    case 2:
        return style::color::grey();
    case 3:
        return style::color::orange();
    default:
        return style::color::primary();
    }
}

QString TopSongRow::requestCountText(qint64 count) {
    // Only a count of exactly 1 drops the plural "s": 0 gives "0 requests" and 2 gives "2
    // requests".
    return QString::number(count) + u" request"_s + (count == 1 ? QString() : u"s"_s);
}

} // namespace velmor
