#pragma once

#include "backend/Event.h"
#include "library/ExportFormat.h"
#include "library/SongMatch.h"
#include "workspace/EventDetailViewEnvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QToolButton;

namespace velmor {

class CleanFilterToggle;
class EventDetailViewModel;
class EventTypePicker;
class ImportTracksMenu;

// What the header counts of the queue: one match per request.
struct QueueCounts {
    int requests = 0;
    int matched = 0; // with a file that goes into the playlist
    int skipped = 0;
    int pending = 0; // neither a file nor skipped
    bool isReadyToExport = false;
};
QueueCounts countQueue(const QList<SongMatch>& matches);
// "2 matched, 1 skipped - Ready to export" or "1 songs need selection".
QString statusText(const QueueCounts& counts);

// The band across the top of the workspace: the event's name and join code (with a copy
// button), its settings, the request counts and status, and the event's actions: the
// QR code window, the playlist export and deleting the event.
class EventHeaderView : public QWidget {
    Q_OBJECT

public:
    EventHeaderView(Event event, std::shared_ptr<EventDetailViewModel> viewModel,
                    EventDetailViewEnvironment environment, QWidget* parent = nullptr);

    // Puts the import menu in its place, between the counts and the QR code button.
    void setImportMenu(QWidget* menu);

    void copyEventCode();
    void showQRCodeWindow();
    void exportPlaylist(ExportFormat format);
    void deleteEvent();
    // Opens the delete confirmation (the trash button does this).
    void confirmDeletion();

    QueueCounts counts() const;
    ExportFormat selectedFormat() const { return selectedFormat_; }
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
    QMessageBox* exportFailureAlert() const { return exportFailure_; }

private:
    void refreshCounts();
    void runExport(ExportFormat format);

    Event event_;
    std::shared_ptr<EventDetailViewModel> viewModel_;
    EventDetailViewEnvironment environment_;
    ExportFormat selectedFormat_ = ExportFormat::m3u8;

    QHBoxLayout* row_;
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
    QPointer<QMessageBox> exportFailure_;
};

} // namespace velmor
