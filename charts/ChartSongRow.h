#pragma once

#include "backend/TopSong.h"
#include "platform/artwork/ArtworkView.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QNetworkAccessManager;

namespace velmor {

namespace style {
class SymbolLabel;
}

// One song of a chart list: rank, artwork, title and artist, votes and request count.
// The two chart lists draw it in two looks (TopSongRow, EventTypeTopSongRow).
class ChartSongRow : public QWidget {
    Q_OBJECT
public:
    // What tells the two looks apart.
    struct Look {
        int verticalMargin = 8;
        std::function<QColor(int rank)> rankColor;
        qreal artworkRadius = 8;
        qreal placeholderOpacity = 0.3;
        ArtworkView::LoadingLook loadingLook = ArtworkView::LoadingLook::placeholder;
        int columnSpacing = 4;
        bool singleLineTexts = true;
        // The whole votes line green (symbol in the caption font, number in the headline
        // font), or only the symbol green beside a semibold number.
        bool greenVotesLine = true;
        std::function<QString(qint64 requestCount)> requestCountText;
    };

    // Shows another entry in the same row.
    void setEntry(int rank, const TopSong& song);
    int rank() const { return rank_; }
    const TopSong& song() const { return song_; }

    // What the DJ sees, for tests and accessibility.
    QLabel* rankLabel() const { return rankLabel_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* artistLabel() const { return artist_; }
    style::SymbolLabel* votesSymbol() const { return votesSymbol_; }
    QLabel* votesLabel() const { return votes_; }
    QLabel* requestsLabel() const { return requests_; }
    ArtworkView* artwork() const { return artwork_; }

protected:
    ChartSongRow(Look look, int rank, const TopSong& song, QNetworkAccessManager* network, QWidget* parent);

private:
    Look look_;
    int rank_ = 0;
    TopSong song_;
    QLabel* rankLabel_;
    ArtworkView* artwork_;
    QLabel* title_;
    QLabel* artist_;
    style::SymbolLabel* votesSymbol_;
    QLabel* votes_;
    QLabel* requests_;
};

} // namespace velmor
