#pragma once

#include "backend/TopSong.h"
#include "charts/ChartServices.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmor {

class TopSongMatchRow;
class TopSongsExportViewModel;

// The chart export sheet, 700 × 600: the chart's songs matched against the library, the
// DJ's choice of songs and files, the format picker, and "Export" into a save panel. It
// matches once when first shown; updates of the chart do not reach it.
class TopSongsExportView : public QDialog {
    Q_OBJECT
public:
    TopSongsExportView(QList<TopSong> topSongs, bool isGlobal, ChartServices services,
                       QWidget* parent = nullptr);
    ~TopSongsExportView() override;

    TopSongsExportViewModel& viewModel() const { return *viewModel_; }
    bool isGlobal() const { return isGlobal_; }

    // What the DJ sees, for tests and accessibility.
    QLabel* titleLabel() const { return title_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QAbstractButton* formatButton(int index) const; // 0: "M3U8 Playlist", 1: "CSV"
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* exportButton() const { return export_; }
    bool showsLoading() const;
    const QList<TopSongMatchRow*>& rows() const { return rows_; }
    // The alert on screen, when one is.
    QMessageBox* alert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshMatches();
    void refreshCounts();
    void refreshFormat();
    void refreshAlerts();

    QList<TopSong> topSongs_;
    bool isGlobal_;
    TopSongsExportViewModel* viewModel_;
    bool matchingStarted_ = false;
    QLabel* title_;
    QLabel* count_;
    QPushButton* selectAll_;
    QStackedWidget* content_;
    QWidget* loading_;
    QVBoxLayout* rowsColumn_;
    QList<TopSongMatchRow*> rows_;
    QList<QAbstractButton*> formatButtons_;
    QPushButton* cancel_;
    QPushButton* export_;
    QPointer<QMessageBox> alert_;
};

} // namespace velmor
