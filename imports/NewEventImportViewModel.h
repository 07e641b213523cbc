#pragma once

#include "backend/Event.h"
#include "imports/PlaylistImportViewModel.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmor {

class MacAppState;

// The state of a sheet that creates a new event from a playlist: the new event's name,
// type and clean-only setting besides the playlist, loads and run of every import sheet.
//
// A run creates the event through the application state's service (its name exactly as
// typed), submits the tracks to it with the sheet's notes, then selects it in the sidebar
// and closes the sheet. A creation that fails leaves the sheet idle with the reason. An
// event that was created stays, whatever happens after: when the run is then cancelled
// (also during its last track) or every track fails, the sheet stays open and its error
// row names the event that now exists. A run after one that lost tracks creates no other
// event: it adds the lost tracks to that one (unless it is gone by then), and once they
// are all in, selects it and closes the sheet. Loads may go on while a run goes: the run
// keeps the tracks it started with. Main thread.
class NewEventImportViewModel : public PlaylistImportViewModel {
    Q_OBJECT

public:
    static inline const QString suggestedNotes = QStringLiteral("Suggested By Event DJ");
    static inline const QString fileNotes = QStringLiteral("Imported from M3U8 playlist");

    // The state outlives the sheet; every track goes in with the notes.
    NewEventImportViewModel(MacAppState& appState, QString notes, QObject* parent = nullptr);

    const QString& eventName() const { return eventName_; }
    const std::optional<QString>& selectedEventType() const { return selectedEventType_; }
    bool cleanOnly() const { return cleanOnly_; }
    void setEventName(const QString& name);
    // An event type's raw value, or none.
    void setSelectedEventType(std::optional<QString> type);
    void setCleanOnly(bool cleanOnly);

Q_SIGNALS:
    void eventNameChanged();
    void selectedEventTypeChanged();
    void cleanOnlyChanged();

protected:
    QCoro::Task<void> importTracks(RunStart start) override;
    // A name, as typed: blanks count.
    bool isReadyToImport() const override { return !eventName_.isEmpty(); }
    // The playlist's name becomes the event's while none is typed.
    void playlistLoaded(const LoadedPlaylist& playlist) override;

private:
    // The form as the run read it at its start.
    struct NewEvent {
        QString name;
        bool cleanOnly = false;
        std::optional<QString> eventType;
    };
    // The event a run created, and the playlist it was filled from.
    struct CreatedEvent {
        Event event;
        std::uint64_t playlist = 0;
    };
    // into: the event a run over lost tracks adds them to; none: the run creates one.
    static QCoro::Task<void> createAndFill(QPointer<NewEventImportViewModel> self,
                                           QPointer<MacAppState> appState, RunStart start, NewEvent form,
                                           std::optional<Event> into, QString notes);
    // The error row of a run that created its event and then stopped short.
    static QString createdButStopped(const Event& event, const PlaylistImportResult& result);

    QPointer<MacAppState> appState_;
    QString notes_;
    std::optional<CreatedEvent> created_;
    QString eventName_;
    std::optional<QString> selectedEventType_;
    bool cleanOnly_ = false;
};

} // namespace velmor
