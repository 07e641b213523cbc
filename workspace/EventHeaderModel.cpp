/*
 * Holds what the event header shows and does, apart from its widgets. It builds an
 * EventSettingsModel on the view model's event and service and keeps a QueueCounts snapshot of the
 * view model's song matches. The snapshot is recomputed, and countsChanged emitted, whenever the
 * matches or the received-requests flag change. runExport collects the chosen files and a proposed
 * name, runs the modal save panel, then writes the playlist and reports failures or left-out files
 * through signals. Deletion is handed to the callback given at construction.
 */
#include "workspace/EventHeaderModel.h"

#include "platform/errors/DomainError.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventSettingsModel.h"
#include "workspace/ExportSavePanel.h"
#include "workspace/PlaylistExportService.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace velmor {

// settings_ and counts_ read viewModel_, which works because viewModel_ is declared, and so
// initialised, before them; counts() is valid before any signal arrives.
EventHeaderModel::EventHeaderModel(std::shared_ptr<EventDetailViewModel> viewModel,
                                   ExportSavePanel& savePanel, std::function<void(const Event&)> deleteEvent,
                                   QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), savePanel_(savePanel),
      deleteEvent_(std::move(deleteEvent)),
      // The settings write through the screen's one database gateway.
      settings_(new EventSettingsModel(viewModel_->event(), viewModel_->service(), this)),
      counts_(countQueue(viewModel_->songMatches())) {
    connect(viewModel_.get(), &EventDetailViewModel::songMatchesChanged, this,
            &EventHeaderModel::refreshCounts);
    // The counts do not depend on this flag, but requestCountText does, so views listening to
    // countsChanged still redraw.
    connect(viewModel_.get(), &EventDetailViewModel::hasReceivedRequestsChanged, this,
            &EventHeaderModel::refreshCounts);
}

EventHeaderModel::~EventHeaderModel() = default;

const Event& EventHeaderModel::event() const {
    return viewModel_->event();
}

QString EventHeaderModel::requestCountText() const {
    // No count before the event's first list: "0 requests" would be a claim.
    if (!viewModel_->hasReceivedRequests())
        return {};
    return QString::number(counts_.requests) + u" requests"_s;
}

void EventHeaderModel::refreshCounts() {
    counts_ = countQueue(viewModel_->songMatches());
    Q_EMIT countsChanged();
}

void EventHeaderModel::runExport(ExportFormat format, QWidget* window) {
    // Collected once, before the panel opens.
    const QList<MusicLibraryFile> files = PlaylistExportService::chosenFiles(viewModel_->songMatches());
    const QString proposed = PlaylistExportService::proposedFileName(event().name, format);
    // runModal runs a nested event loop in which this model may be destroyed; self then turns null
    // and nothing below touches members.
    const QPointer<EventHeaderModel> self(this);
    const std::optional<QString> destination = savePanel_.runModal(proposed, window);
    if (!self || !destination)
        return;
    try {
        const QList<MusicLibraryFile> leftOut =
            PlaylistExportService::exportPlaylist(format, files, *destination);
        // An empty list means every chosen file was written, and no signal is sent.
        if (!leftOut.isEmpty())
            Q_EMIT exportLeftFilesOut(PlaylistExportService::leftOutDescription(leftOut));
    } catch (const DomainError& error) {
        // Only DomainError is caught; any other exception leaves runExport to its caller.
        Q_EMIT exportFailed(error.localizedDescription());
    }
}

void EventHeaderModel::deleteEvent() {
    // The application state reports a failure and moves the selection away on success.
    deleteEvent_(event());
}

} // namespace velmor
