#pragma once

#include "charts/ChartSongRow.h"

namespace velmor {

// A song of a chart by event type: every rank in the secondary colour, names wrapped
// rather than cut, only the votes symbol in green, and "N requests" for every count.
class EventTypeTopSongRow final : public ChartSongRow {
    Q_OBJECT
public:
    EventTypeTopSongRow(int rank, const TopSong& song, QNetworkAccessManager* network,
                        QWidget* parent = nullptr);

    static QString requestCountText(qint64 count);
};

} // namespace velmor
