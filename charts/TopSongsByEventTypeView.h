#pragma once

#include "charts/ChartServices.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace velmor {

class ChartContentView;
class ExportSheetPresenter;
class MacAppState;
class TopSongsByEventTypeViewModel;

// The chart sheet of one event type, at least 800 × 600: the top 100 over all events of
// that type or over the DJ's own, live while the sheet is open, with its own export.
// Closing it ("Done", Ctrl+Escape) ends its listener.
class TopSongsByEventTypeView : public QDialog {
    Q_OBJECT
public:
    TopSongsByEventTypeView(QString eventType, bool isGlobal, MacAppState& appState, ChartServices services,
                            QWidget* parent = nullptr);
    ~TopSongsByEventTypeView() override;

    const QString& eventType() const { return eventType_; }
    bool isGlobal() const { return isGlobal_; }
    TopSongsByEventTypeViewModel& viewModel() const { return *viewModel_; }
    ExportSheetPresenter& exportSheet() const { return *exportSheet_; }

    // The empty-state description of a scope.
    static QString emptyDescription(const QString& eventType, bool isGlobal);

    // What the DJ sees, for tests and accessibility.
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* doneButton() const { return done_; }
    ChartContentView& content() const { return *content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const QString eventType_;
    const bool isGlobal_;
    MacAppState& appState_;
    TopSongsByEventTypeViewModel* viewModel_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* export_;
    QPushButton* done_;
    ChartContentView* content_;
    ExportSheetPresenter* exportSheet_;
};

} // namespace velmor
