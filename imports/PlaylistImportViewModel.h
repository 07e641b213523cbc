#pragma once

#include "imports/LoadedPlaylist.h"
#include "imports/PlaylistImportLoop.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/WaitingCoroutines.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The state every import sheet shows, whatever its source and whatever its run is for
// (adding to an open event, or filling a new one): the loaded playlist, whether a load or
// a run goes, the run's progress and the error row. Every field announces its changes.
// The source's own part (a link field, a picked file) drives the loads through runLoad;
// the subclass says what a run does. Main thread.
//
// Each run carries its own identity: only the run started last writes the sheet's state,
// so a cancelled run winding down never resets a newer one; a newer run starts submitting
// only once the older one has ended, so that what the older one got in is known. Nothing
// that outlives the model touches it: a load or run still going when the model ends (its
// sheet closed in any way) is cancelled, and whatever it still does on its way out reaches
// only the log and the backend.
//
// The sheet remembers which tracks of the playlist shown went in. After a run that lost
// tracks (one that went through them all, or one over lost tracks, even cancelled), the
// next run submits only the tracks still not in, and its button says so; once every track
// is in, or a playlist is loaded afresh, runs go over the whole playlist again. (A first
// run the DJ cancelled is run again whole.)
class PlaylistImportViewModel : public QObject {
    Q_OBJECT

public:
    static inline const QString cancelledMessage = QStringLiteral("Import cancelled");

    // The import button's label: idle, and while a run goes (followed by "<progress>/<total>...",
    // or alone when no playlist is shown).
    struct ButtonTexts {
        QString idle;
        QString busyPrefix;
        QString busyWithoutPlaylist;
    };

    ~PlaylistImportViewModel() override;

    const std::optional<LoadedPlaylist>& playlistData() const { return playlistData_; }
    bool isLoading() const { return isLoading_; }
    bool isImporting() const { return isImporting_; }
    int importProgress() const { return importProgress_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool hasImportTask() const { return importTask_.has_value(); }

    // The import button: enabled with a playlist, what the subclass asks for besides, and
    // no run going; its text while a run goes.
    bool canImport() const { return playlistData_ && !isImporting_ && isReadyToImport(); }
    QString importButtonText() const;
    QString cancelButtonText() const;

    // Starts a run over the playlist's tracks as they are now (or over its lost tracks) and
    // returns at once, busy already; refused without a playlist, when not ready, or while a
    // run goes, so a second press never starts a second run.
    void startImport();
    // While a run goes: stops it and says so in the error row, the sheet stays open.
    // Otherwise asks for the sheet to close.
    void cancelImport();
    // The sheet is closing, by whatever way: cancels the run and any load, silently.
    void close();

    // Whether a load may start now: never once the sheet closed, and, unless the sheet
    // loads while it imports, not while a run goes.
    bool mayLoad() const { return !closed_ && (loadsWhileImporting_ || !isImporting_); }
    // A load reads until the token is cancelled, which the sheet closing does.
    using Load = std::function<QCoro::Task<LoadedPlaylist>(CancellationToken cancel)>;
    // Starts a load in its own task: loading state on, error row cleared. Only the load
    // started last decides what is shown and ends the loading state; a newer load, a run
    // that does not load beside it, or the sheet closing drops it. The sheet closing also
    // cancels it, so a long playlist is not read on for nobody.
    void runLoad(Load load);

Q_SIGNALS:
    void playlistDataChanged();
    void isLoadingChanged();
    void isImportingChanged();
    void importProgressChanged();
    void errorMessageChanged();
    // What the subclass asks for before a run changed (see isReadyToImport).
    void readinessChanged();
    // Whether the next run retries lost tracks, or how many, changed.
    void lostTracksChanged();
    // The sheet is to close: the cancel button while idle, or a run's normal end.
    void dismissRequested();

protected:
    // loadsWhileImporting: a load may start while a run goes (the run keeps its own tracks);
    // otherwise loading waits for the run and a load running when it starts is dropped.
    PlaylistImportViewModel(ButtonTexts buttonTexts, bool loadsWhileImporting, QObject* parent);

    // The run of the subclass, over the tracks as they were at the start; it reports
    // through the guarded helpers below, which do nothing once a newer run or the sheet's
    // closing owns the fields. The returned task must not hold the model.
    struct RunStart {
        std::uint64_t id = 0;
        CancellationToken token;
        QList<ImportTrack> tracks;
        // The tracks are the ones earlier runs over the same playlist lost: they go into the
        // event those runs filled.
        bool retriesLostTracks = false;
        // Which playlist the run goes over: a load gives the sheet a new one.
        std::uint64_t playlist = 0;
        // The tracks' positions in that playlist.
        QList<int> positions;
    };
    virtual QCoro::Task<void> importTracks(RunStart start) = 0;
    // Besides a playlist and no run going, what a run needs (a name for a new event).
    virtual bool isReadyToImport() const { return true; }
    // A load just put this playlist on the card.
    virtual void playlistLoaded(const LoadedPlaylist& playlist) { Q_UNUSED(playlist); }

    // Whether the run is the one the sheet shows.
    bool isShownRun(std::uint64_t run) const { return !closed_ && runGeneration_ == run; }
    // The loop's progress callback for a run: notes each track that went in, and writes the
    // progress only while that run is shown.
    static PlaylistImportLoop::Progress progressOf(QPointer<PlaylistImportViewModel> self,
                                                   const RunStart& start);
    // A run's loop ended with this result: the sheet now knows which tracks are still to go
    // in. Returns what to tell the DJ: for a run over lost tracks, the whole playlist's
    // account (how many of all its tracks are in, which are still not), else the result.
    PlaylistImportResult loopEnded(const RunStart& start, const PlaylistImportResult& result);
    // The event the run's lost tracks were meant for is gone: the next run goes over the
    // whole playlist again, as after a fresh load (unless another playlist is shown by now).
    void startAfresh(const RunStart& start);
    // A run that stopped: the sheet goes back to idle, with this text in its error row
    // (none: the row keeps what it shows).
    void runStopped(std::uint64_t run, std::optional<QString> message = std::nullopt);
    // A run's normal end: the sheet closes.
    void runCompleted(std::uint64_t run);

private:
    // A run as pressed: which tracks it was to submit then.
    struct RunPlan {
        std::uint64_t id = 0;
        CancellationToken token;
        bool retriesLostTracks = false;
        std::uint64_t playlist = 0;
        QList<ImportTrack> tracks; // the playlist's, as the run took it
        QList<int> positions;
    };
    static QCoro::Task<void> beginRun(QPointer<PlaylistImportViewModel> self, RunPlan plan);
    static QCoro::Task<void> performLoad(QPointer<PlaylistImportViewModel> self, std::uint64_t generation,
                                         Load load, CancellationToken cancel);

    void setPlaylistData(std::optional<LoadedPlaylist> playlist);
    void setIsLoading(bool loading);
    void setIsImporting(bool importing);
    void setImportProgress(int progress);
    void setErrorMessage(std::optional<QString> message);
    void setRetrying(bool retrying);
    // The positions of the playlist shown, and its tracks, not in yet, in playlist order.
    QList<int> missingPositions() const;
    QList<ImportTrack> lostTracks() const;

    ButtonTexts buttonTexts_;
    bool loadsWhileImporting_;
    std::optional<LoadedPlaylist> playlistData_;
    bool isLoading_ = false;
    bool isImporting_ = false;
    int importProgress_ = 0;
    // The number of tracks the shown run imports, and whether they are lost ones.
    int runTotal_ = 0;
    bool runRetries_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QCoro::Task<void>> importTask_;
    CancellationToken importToken_;
    CancellationToken loadsToken_;
    std::uint64_t loadGeneration_ = 0;
    std::uint64_t runGeneration_ = 0;
    // The playlist shown: which of its tracks went in, and whether the next run submits
    // only the others.
    std::uint64_t playlistGeneration_ = 0;
    QList<bool> added_;
    bool retrying_ = false;
    // Runs submitting now, and the runs waiting for them to end.
    int runsGoing_ = 0;
    WaitingCoroutines runEnded_;
    bool closed_ = false;
};

} // namespace velmor
