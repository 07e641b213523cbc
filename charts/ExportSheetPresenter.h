#pragma once

#include "charts/ChartServices.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmor {

class LiveChartViewModel;
class TopSongsExportView;

// Shows the chart export sheet over a chart screen while its view model's showExport is
// true: a fresh sheet with the songs displayed at that moment each time it turns true;
// showExport returns to false when the sheet closes.
class ExportSheetPresenter : public QObject {
    Q_OBJECT
public:
    ExportSheetPresenter(QWidget* host, LiveChartViewModel& model, bool isGlobal, ChartServices services);
    ~ExportSheetPresenter() override;

    TopSongsExportView* sheet() const;

private:
    void sync();

    QWidget* host_;
    LiveChartViewModel& model_;
    bool isGlobal_;
    ChartServices services_;
    QPointer<TopSongsExportView> sheet_;
};

} // namespace velmor
