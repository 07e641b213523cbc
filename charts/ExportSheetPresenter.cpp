/*
 * Keeps an export sheet in step with the model's showExport flag. sync runs on every
 * showExportChanged: it opens a window-modal sheet parented to the host when the flag turns true
 * and no sheet is open, and closes the open sheet when it turns false. When the sheet finishes, it
 * sets the flag back to false.
 */
#include "charts/ExportSheetPresenter.h"

#include "charts/LiveChartViewModel.h"
#include "charts/TopSongsExportView.h"

namespace velmor {

ExportSheetPresenter::ExportSheetPresenter(QWidget* host, LiveChartViewModel& model, bool isGlobal,
                                           ChartServices services)
    : QObject(host), host_(host), model_(model), isGlobal_(isGlobal), services_(std::move(services)) {
    connect(&model_, &LiveChartViewModel::showExportChanged, this, &ExportSheetPresenter::sync);
}

ExportSheetPresenter::~ExportSheetPresenter() = default;

TopSongsExportView* ExportSheetPresenter::sheet() const {
    return sheet_;
}

void ExportSheetPresenter::sync() {
    if (model_.showExport() && !sheet_) {
        // Later chart deliveries do not reach an open sheet: it keeps the songs it got.
        auto* sheet = new TopSongsExportView(model_.topSongs(), isGlobal_, services_, host_);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet_ = sheet;
        // The identity check stops a late finished from an earlier sheet from clearing a newer
        // one. setShowExport(false) then re-enters sync, which finds sheet_ null and does nothing.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (sheet_ == sheet)
                sheet_ = nullptr;
            model_.setShowExport(false);
        });
        sheet->open();
    } else if (!model_.showExport() && sheet_) {
        sheet_->close();
    }
}

} // namespace velmor
