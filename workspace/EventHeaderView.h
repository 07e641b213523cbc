#pragma once

#include "backend/Event.h"
#include "library/ExportFormat.h"
#include "workspace/EventDetailViewEnvironment.h"
#include "workspace/QueueCounts.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmor {

class CleanFilterToggle;
class EventDetailViewModel;
class EventHeaderModel;
class EventTypePicker;
class ImportTracksMenu;

// The band across the top of the workspace: the event's name and join code (with a copy
// button), its settings, the request counts and status, and the event's actions: the
// QR code window, the playlist export and deleting the event. It renders its header
// model and passes the DJ's actions on; the clipboard, the windows and the alerts are its own.
class EventHeaderView : public QWidget {
    Q_OBJECT

public:
    EventHeaderView(Event event, std::shared_ptr<EventDetailViewModel> viewModel,
                    EventDetailViewEnvironment environment, QWidget* parent = nullptr);

    // Puts the import menu in its place, first of the actions, before the QR code button.
    void setImportMenu(QWidget* menu);
    // Where the row has no room for the actions at their natural size beside the narrowest
    // event column and the counts, they take a row of their own below, aligned right.
    bool actionsOnOwnRow() const;
    QSize minimumSizeHint() const override;

    void copyEventCode();
    void showQRCodeWindow();
    void exportPlaylist(ExportFormat format);
    void deleteEvent();
    // Opens the delete confirmation (the trash button does this).
    void confirmDeletion();

    EventHeaderModel& model() const { return *model_; }
    QueueCounts counts() const;
    ExportFormat selectedFormat() const;
    bool showDeleteConfirmation() const { return deleteConfirmation_ != nullptr; }

    // What the DJ sees and presses, for tests and accessibility.
    QLabel* requestCountLabel() const { return requestCount_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* codeLabel() const { return code_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* qrCodeButton() const { return qrCode_; }
    QToolButton* exportButton() const { return export_; }
    QPushButton* deleteButton() const { return delete_; }
    CleanFilterToggle* cleanFilterToggle() const { return cleanFilter_; }
    EventTypePicker* eventTypePicker() const { return eventType_; }
    ImportTracksMenu* importMenu() const { return importMenu_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }
    // The alert of the last export that failed or left chosen files out.
    QMessageBox* exportAlert() const { return exportAlert_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int oneRowWidth() const;
    int twoRowWidth() const;
    void arrangeActions();
    void widenName();
    void refreshCounts();
    void showExportAlert(const QString& title, const QString& description);

    Event event_;
    EventDetailViewEnvironment environment_;
    EventHeaderModel* model_;

    QHBoxLayout* row_;
    QVBoxLayout* identity_;
    QVBoxLayout* counts_;
    QWidget* actions_;
    QHBoxLayout* actionRow_;
    QLabel* name_;
    QLabel* code_;
    QPushButton* copy_;
    CleanFilterToggle* cleanFilter_;
    EventTypePicker* eventType_;
    ImportTracksMenu* importMenu_ = nullptr;
    QLabel* requestCount_;
    QLabel* status_;
    QPushButton* qrCode_;
    QToolButton* export_;
    QPushButton* delete_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QMessageBox> exportAlert_;
};

} // namespace velmor
