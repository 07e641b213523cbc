#pragma once

#include "backend/TopSong.h"

#include <QList>
#include <QStackedWidget>
#include <QString>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmor {

class ChartSongRow;
class LiveChartViewModel;
namespace style {
class ContentUnavailableView;
class LoadingPage;
} // namespace style

// The content area of a chart screen, following its view model: a progress indicator
// until the first delivery, then the list of songs in delivery order (rank = position + 1),
// or the "No Songs Yet" view when the chart is empty.
class ChartContentView : public QStackedWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<ChartSongRow*(int rank, const TopSong& song, QWidget* parent)>;
    struct Texts {
        QString loading;          // beside the progress indicator
        QString emptyDescription; // under "No Songs Yet"
    };
    enum class Shown { loading, list, empty };

    ChartContentView(LiveChartViewModel& model, Texts texts, MakeRow makeRow, bool alternatingRows,
                     QWidget* parent = nullptr);

    Shown shown() const;
    // The rows, in list order.
    const QList<ChartSongRow*>& rows() const { return rows_; }
    QLabel* loadingLabel() const;
    style::ContentUnavailableView* emptyView() const { return empty_; }
    QScrollArea* listArea() const { return list_; }

private:
    void refresh();
    void showSongs(const QList<TopSong>& songs);

    LiveChartViewModel& model_;
    MakeRow makeRow_;
    bool alternatingRows_;
    style::LoadingPage* loading_;
    QScrollArea* list_;
    QVBoxLayout* rowsColumn_;
    style::ContentUnavailableView* empty_;
    // Rows are kept by position: a new delivery refreshes row i with song i.
    QList<ChartSongRow*> rows_;
};

} // namespace velmor
