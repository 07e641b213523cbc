#pragma once

#include "charts/ChartServices.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmor {

class ChartContentView;
class ExportSheetPresenter;
class MacAppState;
class TopSongsViewModel;

// The top-100 screen: the global chart (isGlobal) or the DJ's own. Its own view model
// lives as long as the screen; each time the screen is shown it restarts the listener.
// The header adds the chart's totals and the export button.
class TopSongsView : public QWidget {
    Q_OBJECT
public:
    TopSongsView(MacAppState& appState, bool isGlobal, ChartServices services, QWidget* parent = nullptr);
    ~TopSongsView() override;

    bool isGlobal() const { return isGlobal_; }
    TopSongsViewModel& viewModel() const { return *viewModel_; }
    ExportSheetPresenter& exportSheet() const { return *exportSheet_; }

    // What the DJ sees, for tests and accessibility.
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* totalsView() const { return totals_; }
    // The numbers of the totals: songs, total votes, requests.
    QList<QLabel*> totalLabels() const { return totalNumbers_; }
    QPushButton* exportButton() const { return export_; }
    ChartContentView& content() const { return *content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();

    MacAppState& appState_;
    const bool isGlobal_;
    TopSongsViewModel* viewModel_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* totals_;
    QList<QLabel*> totalNumbers_;
    QPushButton* export_;
    ChartContentView* content_;
    ExportSheetPresenter* exportSheet_;
};

} // namespace velmor
