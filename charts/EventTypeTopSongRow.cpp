/*
 * Builds the event-type settings for ChartSongRow and passes them to the base constructor, which
 * lays out and fills the row with them.
 */
#include "charts/EventTypeTopSongRow.h"

#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

ChartSongRow::Look eventTypeLook() {
    ChartSongRow::Look look;
    look.verticalMargin = 4;
    // The rank is ignored, so #1 looks the same as every other rank.
    look.rankColor = [](int) { return style::color::secondary(); };
    look.artworkRadius = 6;
    look.placeholderOpacity = 0.2;
    look.loadingLook = ArtworkView::LoadingLook::bareSymbol;
    look.columnSpacing = 2;
    // Titles and artists wrap, and the base row shows only the readable start of a long text.
    look.singleLineTexts = false;
    look.greenVotesLine = false;
    // The static function converts to the std::function member. There is no singular form: a count
    // of 1 gives "1 requests".
    look.requestCountText = &EventTypeTopSongRow::requestCountText;
    return look;
}

} // namespace

EventTypeTopSongRow::EventTypeTopSongRow(int rank, const TopSong& song, QNetworkAccessManager* network,
                                         QWidget* parent)
    : ChartSongRow(eventTypeLook(), rank, song, network, parent) {}

QString EventTypeTopSongRow::requestCountText(qint64 count) {
    return QString::number(count) + u" requests"_s;
}

} // namespace velmor
