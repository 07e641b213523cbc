#include "app/SheetPresenter.h"

namespace velmor {

SheetPresenter::SheetPresenter(QWidget* host, Flag flag, SetFlag setFlag, MakeSheet makeSheet)
    : QObject(host), host_(host), flag_(std::move(flag)), setFlag_(std::move(setFlag)),
      makeSheet_(std::move(makeSheet)) {}

SheetPresenter::~SheetPresenter() {
    if (sheet_) {
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

void SheetPresenter::sync() {
    const bool presented = flag_();
    if (presented && !sheet_) {
        QDialog* sheet = makeSheet_(host_);
        if (!sheet) {
            // Nothing to present here: the flag goes back down.
            setFlag_(false);
            return;
        }
        // Sheets are windows of their own: they take the look of the layout they hang on.
        sheet->setAttribute(Qt::WA_WindowPropagation);
        sheet->setWindowModality(Qt::WindowModal);
        sheet_ = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] { sheetClosed(sheet); });
        sheet->open();
    } else if (!presented && sheet_) {
        QDialog* sheet = sheet_;
        sheet_ = nullptr;
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
}

void SheetPresenter::sheetClosed(QDialog* sheet) {
    if (sheet_ != sheet) {
        return;
    }
    sheet_ = nullptr;
    sheet->deleteLater();
    if (flag_()) {
        setFlag_(false);
    }
}

} // namespace velmor
