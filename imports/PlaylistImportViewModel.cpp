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
    if (!isImporting_) {
        if (!retrying_)
            return buttonTexts_.idle;
        const qsizetype lost = missingPositions().size();
        return u"Retry "_s + QString::number(lost) + (lost == 1 ? u" Failed Track"_s : u" Failed Tracks"_s);
    }
    if (!playlistData_)
        return runRetries_ ? u"Retrying..."_s : buttonTexts_.busyWithoutPlaylist;
    // The total of the tracks being imported, even when another playlist was loaded since.
    return (runRetries_ ? u"Retrying "_s : buttonTexts_.busyPrefix) + QString::number(importProgress_) +
           u'/' + QString::number(runTotal_) + u"..."_s;
}

QList<ImportTrack> PlaylistImportViewModel::lostTracks() const {
    QList<ImportTrack> lost;
    if (!playlistData_)
        return lost;
    for (int position : missingPositions())
        lost.append(playlistData_->tracks.at(position));
    return lost;
}

QList<int> PlaylistImportViewModel::missingPositions() const {
    QList<int> missing;
    for (int position = 0; position < added_.size(); ++position) {
        if (!added_.at(position))
            missing.append(position);
    }
    return missing;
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
    RunPlan plan{++runGeneration_,    CancellationToken(),   retrying_,
                 playlistGeneration_, playlistData_->tracks, {}};
    if (plan.retriesLostTracks) {
        plan.positions = missingPositions();
    } else {
        for (int position = 0; position < plan.tracks.size(); ++position)
            plan.positions.append(position);
    }
    runRetries_ = plan.retriesLostTracks;
    runTotal_ = plan.retriesLostTracks ? int(plan.positions.size()) : playlistData_->trackCount;
    setIsImporting(true);
    setImportProgress(0);
    setErrorMessage(std::nullopt);
    importToken_ = plan.token;
    importTask_.emplace(beginRun(QPointer<PlaylistImportViewModel>(this), std::move(plan)));
}

QCoro::Task<void> PlaylistImportViewModel::beginRun(QPointer<PlaylistImportViewModel> self, RunPlan plan) {
    // A cancelled run may still be submitting the track in hand: only once it has ended is
    // it known whether that track went in, and so whether to submit it again.
    while (self && !self->closed_ && self->runsGoing_ > 0)
        co_await self->runEnded_.wait();
    if (!self || !self->isShownRun(plan.id) || plan.token.isCancelled())
        co_return;
    if (plan.playlist == self->playlistGeneration_) {
        if (plan.retriesLostTracks) {
            plan.positions = self->missingPositions();
            if (self->runTotal_ != plan.positions.size()) {
                self->runTotal_ = int(plan.positions.size());
                Q_EMIT self->importProgressChanged();
            }
        } else {
            // The whole playlist goes (again): what this run gets in is all that counts.
            self->added_.fill(false);
            self->setRetrying(false);
        }
    }
    RunStart start{plan.id, plan.token, {}, plan.retriesLostTracks, plan.playlist, plan.positions};
    for (int position : plan.positions)
        start.tracks.append(plan.tracks.at(position));

    ++self->runsGoing_;
    QCoro::Task<void> running = self->importTracks(std::move(start));
    co_await running;
    if (!self)
        co_return;
    --self->runsGoing_;
    self->runEnded_.resumeAll();
}

PlaylistImportLoop::Progress PlaylistImportViewModel::progressOf(QPointer<PlaylistImportViewModel> self,
                                                                 const RunStart& start) {
    return [self, run = start.id, playlist = start.playlist, positions = start.positions](int position) {
        if (!self || position < 1 || position > positions.size())
            return;
        // Noted even for a run no longer shown: a newer run waits for it and then skips what it got in.
        if (!self->closed_ && self->playlistGeneration_ == playlist) {
            self->added_[positions.at(position - 1)] = true;
            Q_EMIT self->lostTracksChanged();
        }
        if (self->isShownRun(run))
            self->setImportProgress(position);
    };
}

PlaylistImportResult PlaylistImportViewModel::loopEnded(const RunStart& start,
                                                        const PlaylistImportResult& result) {
    if (closed_ || start.playlist != playlistGeneration_)
        return result;
    // A first run the DJ stopped is run again whole; any other run leaves the next one what
    // it did not get in.
    if (start.retriesLostTracks || !result.cancelled)
        setRetrying(!missingPositions().isEmpty());
    if (!start.retriesLostTracks)
        return result;
    PlaylistImportResult whole = result;
    const QList<ImportTrack> lost = lostTracks();
    whole.total = int(added_.size());
    whole.failed = int(lost.size());
    whole.succeeded = whole.total - whole.failed;
    whole.failedTitles.clear();
    for (const ImportTrack& track : lost)
        whole.failedTitles.append(track.title);
    return whole;
}

void PlaylistImportViewModel::startAfresh(const RunStart& start) {
    if (closed_ || start.playlist != playlistGeneration_)
        return;
    ++playlistGeneration_;
    added_.fill(false);
    setRetrying(false);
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
    // Whatever still runs finds the fields owned by nobody; a run waiting for another ends.
    ++loadGeneration_;
    ++runGeneration_;
    runEnded_.resumeAll();
}

void PlaylistImportViewModel::setPlaylistData(std::optional<LoadedPlaylist> playlist) {
    playlistData_ = std::move(playlist);
    // A playlist loaded afresh starts afresh, even the same one again.
    ++playlistGeneration_;
    added_ = QList<bool>(playlistData_ ? playlistData_->tracks.size() : 0, false);
    setRetrying(false);
    Q_EMIT playlistDataChanged();
}

void PlaylistImportViewModel::setRetrying(bool retrying) {
    if (retrying_ == retrying)
        return;
    retrying_ = retrying;
    Q_EMIT lostTracksChanged();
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
