#pragma once

#include "backend/Event.h"
#include "library/ExportFormat.h"
#include "workspace/QueueCounts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmor {

class EventDetailViewModel;
class EventSettingsModel;
class ExportSavePanel;

// What the workspace header shows and does, apart from its widgets: the queue's counts and
// status text, the event's settings, the playlist export run and the event's deletion.
// Follows the view model's queue. Main thread.
class EventHeaderModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmor::QueueCounts counts READ counts NOTIFY countsChanged)

public:
    EventHeaderModel(std::shared_ptr<EventDetailViewModel> viewModel, ExportSavePanel& savePanel,
                     std::function<void(const Event&)> deleteEvent, QObject* parent = nullptr);
    ~EventHeaderModel() override;

    const Event& event() const;
    EventDetailViewModel& viewModel() const { return *viewModel_; }
    EventSettingsModel& settings() const { return *settings_; }

    QueueCounts counts() const { return counts_; }
    // "<n> requests"; empty until the event's first list has arrived.
    QString requestCountText() const;
    // The status line, shown only while there are requests.
    QString statusText() const { return velmor::statusText(counts_); }
    bool isStatusShown() const { return counts_.requests > 0; }

    ExportFormat selectedFormat() const { return selectedFormat_; }
    void setSelectedFormat(ExportFormat format) { selectedFormat_ = format; }
    // The export of the queue's chosen files (collected now) in the format: asks the save
    // panel, parented to `window`, for a destination with the proposed file name and writes
    // the playlist there; a failed write is reported through exportFailed, chosen files the
    // format could not hold through exportLeftFilesOut. Nothing happens
    // when the panel is cancelled.
    void runExport(ExportFormat format, QWidget* window);

    // Deletes the event (the application state reports a failure).
    void deleteEvent();

Q_SIGNALS:
    void countsChanged();
    // The write failed; the DJ is told, not only the log.
    void exportFailed(const QString& description);
    // The playlist was written without some chosen files; the DJ is told which.
    void exportLeftFilesOut(const QString& description);

private:
    void refreshCounts();

    std::shared_ptr<EventDetailViewModel> viewModel_;
    ExportSavePanel& savePanel_;
    std::function<void(const Event&)> deleteEvent_;
    EventSettingsModel* settings_;
    QueueCounts counts_;
    ExportFormat selectedFormat_ = ExportFormat::m3u8;
};

} // namespace velmor
