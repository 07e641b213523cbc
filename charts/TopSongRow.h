#pragma once

#include "charts/ChartSongRow.h"

namespace velmor {

// A song of the top-100 screens: the top three ranks in yellow, gray and orange, names on
// one line each, the votes line in green.
class TopSongRow final : public ChartSongRow {
    Q_OBJECT
public:
    TopSongRow(int rank, const TopSong& song, QNetworkAccessManager* network, QWidget* parent = nullptr);

    static QColor rankColor(int rank);
    // "1 request", "0 requests", "2 requests".
    static QString requestCountText(qint64 count);
};

} // namespace velmor
