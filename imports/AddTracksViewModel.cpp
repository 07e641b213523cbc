#include "imports/AddTracksViewModel.h"

#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

AddTracksViewModel::AddTracksViewModel(Event event, PlaylistImportLoop::ServiceAccess service,
                                       QObject* parent)
    : QObject(parent), event_(std::move(event)), service_(std::move(service)) {}

AddTracksViewModel::~AddTracksViewModel() {
    close();
}

QString AddTracksViewModel::subtitle() const {
    return u"Add tracks to '"_s + event_.name + u"'"_s;
}

QString AddTracksViewModel::importButtonText() const {
    if (!isImporting_)
        return u"Import Tracks"_s;
    if (!playlistData_)
        return u"Importing..."_s;
    return u"Importing "_s + QString::number(importProgress_) + u'/' +
           QString::number(playlistData_->trackCount) + u"..."_s;
}

QString AddTracksViewModel::cancelButtonText() const {
    return isImporting_ ? u"Cancel Import"_s : u"Cancel"_s;
}

void AddTracksViewModel::runLoad(Load load) {
    if (!mayLoad())
        return;
    const std::uint64_t generation = ++loadGeneration_;
    // The card of the playlist loaded so far stays while the load runs.
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    performLoad(QPointer<AddTracksViewModel>(this), generation, std::move(load));
}

QCoro::Task<void> AddTracksViewModel::performLoad(QPointer<AddTracksViewModel> self, std::uint64_t generation,
                                                  Load load) {
    std::optional<LoadedPlaylist> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load, a run that started, or the sheet that closed owns the fields now.
    if (!self || self->loadGeneration_ != generation)
        co_return;
    if (loaded) {
        self->setPlaylistData(std::move(loaded));
    } else {
        self->setErrorMessage(localizedDescription(failure));
        self->setPlaylistData(std::nullopt);
    }
    self->setIsLoading(false);
}

void AddTracksViewModel::startImport() {
    if (!canImport() || closed_)
        return;
    if (isLoading_) {
        // What is imported is what the card shows; a later result must not replace it.
        ++loadGeneration_;
        setIsLoading(false);
    }
    const std::uint64_t run = ++runGeneration_;
    setIsImporting(true);
    setImportProgress(0);
    setErrorMessage(std::nullopt);
    logLine(u"✅ Adding tracks to event: "_s + event_.name + u" (ID: "_s + event_.id + u")"_s);
    importToken_ = CancellationToken();
    PlaylistImportJob job{event_, playlistData_->tracks, suggestedNotes};
    importTask_.emplace(
        performImport(QPointer<AddTracksViewModel>(this), run, std::move(job), service_, importToken_));
}

QCoro::Task<void> AddTracksViewModel::performImport(QPointer<AddTracksViewModel> self, std::uint64_t run,
                                                    PlaylistImportJob job,
                                                    PlaylistImportLoop::ServiceAccess service,
                                                    CancellationToken token) {
    // Only the run the sheet is showing writes its progress there.
    const auto isShown = [self, run] { return self && self->runGeneration_ == run; };
    PlaylistImportLoop::Progress progressed = [self, isShown](int position) {
        if (isShown())
            self->setImportProgress(position);
    };
    // Named, not a temporary of the awaited expression: g++ 12 destroys those twice.
    QCoro::Task<PlaylistImportResult> running =
        PlaylistImportLoop::run(std::move(job), std::move(service), std::move(token), std::move(progressed));
    const PlaylistImportResult result = co_await running;
    if (isShown())
        self->finishImport(result);
}

void AddTracksViewModel::finishImport(const PlaylistImportResult& result) {
    if (result.cancelled) {
        setIsImporting(false);
        return;
    }
    if (result.everyTrackFailed()) {
        // Not a success: the sheet stays open and says so; the log has each reason.
        importTask_.reset();
        setIsImporting(false);
        setErrorMessage(QString::number(result.failed) + u" of "_s + QString::number(result.total) +
                        u" tracks failed to import."_s);
        return;
    }
    Q_EMIT dismissRequested();
}

void AddTracksViewModel::cancelImport() {
    if (!isImporting_) {
        Q_EMIT dismissRequested();
        return;
    }
    importToken_.cancel();
    importTask_.reset();
    setIsImporting(false);
    setErrorMessage(cancelledMessage);
}

void AddTracksViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    importToken_.cancel();
    // Whatever still runs finds the fields owned by nobody.
    ++loadGeneration_;
    ++runGeneration_;
}

void AddTracksViewModel::setPlaylistData(std::optional<LoadedPlaylist> playlist) {
    playlistData_ = std::move(playlist);
    Q_EMIT playlistDataChanged();
}

void AddTracksViewModel::setIsLoading(bool loading) {
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

void AddTracksViewModel::setIsImporting(bool importing) {
    if (isImporting_ == importing)
        return;
    isImporting_ = importing;
    Q_EMIT isImportingChanged();
}

void AddTracksViewModel::setImportProgress(int progress) {
    if (importProgress_ == progress)
        return;
    importProgress_ = progress;
    Q_EMIT importProgressChanged();
}

void AddTracksViewModel::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message)
        return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

} // namespace velmor
