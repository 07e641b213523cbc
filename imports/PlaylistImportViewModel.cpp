#include "imports/PlaylistImportViewModel.h"

#include "platform/errors/ErrorText.h"

using namespace Qt::StringLiterals;

namespace velmor {

PlaylistImportViewModel::PlaylistImportViewModel(ButtonTexts buttonTexts, bool loadsWhileImporting,
                                                 QObject* parent)
    : QObject(parent), buttonTexts_(std::move(buttonTexts)), loadsWhileImporting_(loadsWhileImporting) {}

PlaylistImportViewModel::~PlaylistImportViewModel() {
    close();
}

QString PlaylistImportViewModel::importButtonText() const {
    if (!isImporting_)
        return buttonTexts_.idle;
    if (!playlistData_)
        return buttonTexts_.busyWithoutPlaylist;
    // The total of the playlist being imported, even when another one was loaded since.
    return buttonTexts_.busyPrefix + QString::number(importProgress_) + u'/' + QString::number(runTotal_) +
           u"..."_s;
}

QString PlaylistImportViewModel::cancelButtonText() const {
    return isImporting_ ? u"Cancel Import"_s : u"Cancel"_s;
}

void PlaylistImportViewModel::runLoad(Load load) {
    if (!mayLoad())
        return;
    const std::uint64_t generation = ++loadGeneration_;
    // The card of the playlist loaded so far stays while the load runs.
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    performLoad(QPointer<PlaylistImportViewModel>(this), generation, std::move(load), loadsToken_);
}

QCoro::Task<void> PlaylistImportViewModel::performLoad(QPointer<PlaylistImportViewModel> self,
                                                       std::uint64_t generation, Load load,
                                                       CancellationToken cancel) {
    std::optional<LoadedPlaylist> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load(std::move(cancel));
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load, a run that started, or the sheet that closed owns the fields now.
    if (!self || self->loadGeneration_ != generation)
        co_return;
    if (loaded) {
        self->setPlaylistData(loaded);
        self->playlistLoaded(*loaded);
    } else {
        self->setErrorMessage(localizedDescription(failure));
        self->setPlaylistData(std::nullopt);
    }
    self->setIsLoading(false);
}

void PlaylistImportViewModel::startImport() {
    if (!canImport() || closed_)
        return;
    if (isLoading_ && !loadsWhileImporting_) {
        // What is imported is what the card shows; a later result must not replace it.
        ++loadGeneration_;
        setIsLoading(false);
    }
    const std::uint64_t run = ++runGeneration_;
    runTotal_ = playlistData_->trackCount;
    setIsImporting(true);
    setImportProgress(0);
    setErrorMessage(std::nullopt);
    importToken_ = CancellationToken();
    importTask_.emplace(importTracks(RunStart{run, importToken_, playlistData_->tracks}));
}

PlaylistImportLoop::Progress PlaylistImportViewModel::progressOf(QPointer<PlaylistImportViewModel> self,
                                                                 std::uint64_t run) {
    return [self, run](int position) {
        if (self && self->isShownRun(run))
            self->setImportProgress(position);
    };
}

void PlaylistImportViewModel::runStopped(std::uint64_t run, std::optional<QString> message) {
    if (!isShownRun(run))
        return;
    if (message)
        setErrorMessage(std::move(message));
    setIsImporting(false);
}

void PlaylistImportViewModel::runCompleted(std::uint64_t run) {
    if (isShownRun(run))
        Q_EMIT dismissRequested();
}

void PlaylistImportViewModel::cancelImport() {
    if (!isImporting_) {
        Q_EMIT dismissRequested();
        return;
    }
    importToken_.cancel();
    importTask_.reset();
    setIsImporting(false);
    setErrorMessage(cancelledMessage);
}

void PlaylistImportViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    importToken_.cancel();
    loadsToken_.cancel();
    // Whatever still runs finds the fields owned by nobody.
    ++loadGeneration_;
    ++runGeneration_;
}

void PlaylistImportViewModel::setPlaylistData(std::optional<LoadedPlaylist> playlist) {
    playlistData_ = std::move(playlist);
    Q_EMIT playlistDataChanged();
}

void PlaylistImportViewModel::setIsLoading(bool loading) {
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

void PlaylistImportViewModel::setIsImporting(bool importing) {
    if (isImporting_ == importing)
        return;
    isImporting_ = importing;
    Q_EMIT isImportingChanged();
}

void PlaylistImportViewModel::setImportProgress(int progress) {
    if (importProgress_ == progress)
        return;
    importProgress_ = progress;
    Q_EMIT importProgressChanged();
}

void PlaylistImportViewModel::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message)
        return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

} // namespace velmor
