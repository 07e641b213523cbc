#include "charts/LiveChartViewModel.h"

#include "backend/FirestoreService.h"
#include "backend/SaturatingMath.h"
#include "platform/async/GiveWay.h"

namespace velmor {

LiveChartViewModel::~LiveChartViewModel() {
    // The stream ends with the cancellation, and with it the database listener.
    if (listenerTask_)
        listenerTask_->token.cancel();
}

void LiveChartViewModel::setShowExport(bool show) {
    if (showExport_ == show)
        return;
    showExport_ = show;
    Q_EMIT showExportChanged();
}

void LiveChartViewModel::startListening(FirestoreService& service) {
    if (listenerTask_)
        listenerTask_->token.cancel();
    CancellationToken token;
    // Eager: the task runs up to its first wait for an array before this returns.
    auto task = listen(QPointer<LiveChartViewModel>(this), openStream(service), token);
    listenerTask_.emplace(Listener{std::move(task), token});
}

bool LiveChartViewModel::isListening() const {
    return listenerTask_ && !listenerTask_->task.isReady();
}

QCoro::Task<void> LiveChartViewModel::listen(QPointer<LiveChartViewModel> self, Stream stream,
                                             CancellationToken token) {
    while (true) {
        std::optional<std::vector<TopSong>> songs = co_await stream.next(token);
        if (!songs)
            break;
        // Pending interface work runs first.
        co_await giveWay();
        // A listener that was replaced or whose screen went away applies nothing more.
        if (token.isCancelled() || !self)
            break;
        self->deliver(std::move(*songs));
    }
    stream.close();
}

void LiveChartViewModel::deliver(std::vector<TopSong> songs) {
    topSongs_ = QList<TopSong>(std::make_move_iterator(songs.begin()), std::make_move_iterator(songs.end()));
    Q_EMIT topSongsChanged();
    if (isLoading_) {
        isLoading_ = false;
        Q_EMIT isLoadingChanged();
    }
}

LiveChartViewModel::Totals LiveChartViewModel::totals() const {
    Totals totals{topSongs_.size(), 0, 0};
    for (const TopSong& song : topSongs_) {
        totals.votes = saturatingAdd(totals.votes, song.totalVotes);
        totals.requests = saturatingAdd(totals.requests, song.requestCount);
    }
    return totals;
}

} // namespace velmor
