#include "imports/AddTracksViewModel.h"

#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

AddTracksViewModel::AddTracksViewModel(Event event, PlaylistImportLoop::ServiceAccess service,
                                       QObject* parent)
    : PlaylistImportViewModel({u"Import Tracks"_s, u"Importing "_s, u"Importing..."_s}, false, parent),
      event_(std::move(event)), service_(std::move(service)) {}

QString AddTracksViewModel::subtitle(const Event& event) {
    return u"Add tracks to '"_s + event.name + u"'"_s;
}

QCoro::Task<void> AddTracksViewModel::importTracks(RunStart start) {
    logLine(u"✅ Adding tracks to event: "_s + event_.name + u" (ID: "_s + event_.id + u")"_s);
    PlaylistImportJob job{event_, start.tracks, suggestedNotes};
    return perform(QPointer<AddTracksViewModel>(this), std::move(start), std::move(job), service_);
}

QCoro::Task<void> AddTracksViewModel::perform(QPointer<AddTracksViewModel> self, RunStart start,
                                              PlaylistImportJob job,
                                              PlaylistImportLoop::ServiceAccess service) {
    // Named, not a temporary of the awaited expression: g++ 12 destroys those twice.
    QCoro::Task<PlaylistImportResult> running = PlaylistImportLoop::run(
        std::move(job), std::move(service), start.token, progressOf(self.data(), start));
    const PlaylistImportResult ran = co_await running;
    if (!self)
        co_return;
    // For a run over lost tracks, the account of the whole playlist.
    const PlaylistImportResult result = self->loopEnded(start, ran);
    if (result.cancelled) {
        self->runStopped(start.id);
    } else if (result.everyTrackFailed()) {
        // Not a success: the sheet stays open and says so, with the last reason; the log has each.
        self->runStopped(start.id, result.failedTracksText() + u'.');
    } else if (const std::optional<QString> lost = result.lostTracksText()) {
        // Neither: the DJ learns which tracks to add by hand before the sheet goes.
        self->runStopped(start.id, lost);
    } else {
        self->runCompleted(start.id);
    }
}

} // namespace velmor
