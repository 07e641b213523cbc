#pragma once

#include "backend/Event.h"
#include "imports/PlaylistImportViewModel.h"

#include <QString>

namespace velmor {

// The state of a sheet that adds a playlist's tracks to the open event as suggested
// requests. A run goes through the tracks and closes the sheet; one in which any track
// failed keeps the sheet open and says how many were added and which failed, and the next
// run adds only those. Loading waits while a run goes, so the card and the total stay on
// the playlist being imported. Main thread.
class AddTracksViewModel : public PlaylistImportViewModel {
    Q_OBJECT

public:
    static inline const QString suggestedNotes = QStringLiteral("Suggested By Event DJ");

    AddTracksViewModel(Event event, PlaylistImportLoop::ServiceAccess service, QObject* parent = nullptr);

    const Event& event() const { return event_; }
    // "Add tracks to '<name>'": the subtitle of the sheets.
    static QString subtitle(const Event& event);

protected:
    QCoro::Task<void> importTracks(RunStart start) override;

private:
    static QCoro::Task<void> perform(QPointer<AddTracksViewModel> self, RunStart start, PlaylistImportJob job,
                                     PlaylistImportLoop::ServiceAccess service);

    Event event_;
    PlaylistImportLoop::ServiceAccess service_;
};

} // namespace velmor
