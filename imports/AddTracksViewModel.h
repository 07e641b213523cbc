#pragma once

#include "backend/Event.h"
#include "imports/LoadedPlaylist.h"
#include "imports/PlaylistImportLoop.h"
#include "platform/async/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The state an add-tracks sheet shows, whatever its source: the loaded playlist, whether a
// load or an import runs, the import's progress and the error row. Every field announces
// its changes. The sheets' own parts (a link field, a picked file) live in subclasses,
// which start their loads through runLoad. Main thread.
//
// Nothing that outlives the model touches it: a load or run still going when the model
// ends (its sheet closed in any way) is cancelled, and whatever it still does on its way
// out reaches only the log.
class AddTracksViewModel : public QObject {
    Q_OBJECT

public:
    static inline const QString suggestedNotes = QStringLiteral("Suggested By Event DJ");
    static inline const QString cancelledMessage = QStringLiteral("Import cancelled");

    AddTracksViewModel(Event event, PlaylistImportLoop::ServiceAccess service, QObject* parent = nullptr);
    ~AddTracksViewModel() override;

    const Event& event() const { return event_; }
    const std::optional<LoadedPlaylist>& playlistData() const { return playlistData_; }
    bool isLoading() const { return isLoading_; }
    bool isImporting() const { return isImporting_; }
    int importProgress() const { return importProgress_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool hasImportTask() const { return importTask_.has_value(); }

    // "Add tracks to '<name>'".
    QString subtitle() const;
    // The import button: enabled with a playlist and no run going; its text while a run goes.
    bool canImport() const { return playlistData_ && !isImporting_; }
    QString importButtonText() const;
    QString cancelButtonText() const;

    // Starts a run over the playlist's tracks as they are now and returns at once; refused
    // without a playlist or while a run goes, so a second press never starts a second run.
    // A load still running is dropped: the card stays on the playlist being imported.
    void startImport();
    // While a run goes: stops it and says so in the error row, the sheet stays open.
    // Otherwise asks for the sheet to close.
    void cancelImport();
    // The sheet is closing, by whatever way: cancels the run and any load, silently.
    void close();

Q_SIGNALS:
    void playlistDataChanged();
    void isLoadingChanged();
    void isImportingChanged();
    void importProgressChanged();
    void errorMessageChanged();
    // The sheet is to close: the cancel button while idle, or the normal end of a run.
    void dismissRequested();

protected:
    using Load = std::function<QCoro::Task<LoadedPlaylist>()>;
    // Starts a load in its own task. Only the load started last decides what is shown and
    // ends the loading state; a newer load, a run starting or the sheet closing drops it.
    void runLoad(Load load);
    // Loading is offered neither while a run goes nor once the sheet closed.
    bool mayLoad() const { return !isImporting_ && !closed_; }

private:
    static QCoro::Task<void> performLoad(QPointer<AddTracksViewModel> self, std::uint64_t generation,
                                         Load load);
    static QCoro::Task<void> performImport(QPointer<AddTracksViewModel> self, std::uint64_t run,
                                           PlaylistImportJob job, PlaylistImportLoop::ServiceAccess service,
                                           CancellationToken token);
    void finishImport(const PlaylistImportResult& result);

    void setPlaylistData(std::optional<LoadedPlaylist> playlist);
    void setIsLoading(bool loading);
    void setIsImporting(bool importing);
    void setImportProgress(int progress);
    void setErrorMessage(std::optional<QString> message);

    Event event_;
    PlaylistImportLoop::ServiceAccess service_;
    std::optional<LoadedPlaylist> playlistData_;
    bool isLoading_ = false;
    bool isImporting_ = false;
    int importProgress_ = 0;
    std::optional<QString> errorMessage_;
    std::optional<QCoro::Task<void>> importTask_;
    CancellationToken importToken_;
    std::uint64_t loadGeneration_ = 0;
    std::uint64_t runGeneration_ = 0;
    bool closed_ = false;
};

} // namespace velmor
