#pragma once

#include "backend/TopSong.h"
#include "platform/async/AsyncStream.h"
#include "platform/async/CancellationToken.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace velmor {

class FirestoreService;

// The state of one live chart screen: the chart as last delivered, whether the first
// delivery is still awaited, whether the export sheet is open, and the listener that keeps
// the chart live. The listener does not keep the view model alive: destroying the view
// model cancels it, which ends the stream and removes its database listener. The chart is
// shown as delivered, never re-sorted. Main-thread only.
class LiveChartViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velmor::TopSong> topSongs READ topSongs NOTIFY topSongsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool showExport READ showExport WRITE setShowExport NOTIFY showExportChanged)

public:
    using Stream = AsyncStream<std::vector<TopSong>>;

    // The totals of the displayed chart: its songs, their votes, their requests.
    struct Totals {
        qint64 songs = 0;
        qint64 votes = 0;
        qint64 requests = 0;
    };

    ~LiveChartViewModel() override;

    const QList<TopSong>& topSongs() const { return topSongs_; }
    bool isLoading() const { return isLoading_; }
    bool showExport() const { return showExport_; }
    void setShowExport(bool show);

    // Cancels the running listener, when there is one, and starts a new one over this
    // chart's stream of the service; returns at once, without waiting for data. The chart
    // shown so far stays until the new stream delivers.
    void startListening(FirestoreService& service);
    // A listener task has been started and has not ended yet.
    bool isListening() const;

    // Recomputed from the displayed chart at every call (sums saturate at the 64-bit limits).
    Totals totals() const;

Q_SIGNALS:
    void topSongsChanged();
    void isLoadingChanged();
    void showExportChanged();

protected:
    LiveChartViewModel() = default;
    // This chart's stream of the service; its listener is registered when it is made.
    virtual Stream openStream(FirestoreService& service) = 0;

private:
    struct Listener {
        QCoro::Task<void> task;
        CancellationToken token;
    };
    // Applies every delivered array in order, one turn of the event loop after it arrived,
    // until the stream ends or the token is cancelled.
    static QCoro::Task<void> listen(QPointer<LiveChartViewModel> self, Stream stream,
                                    CancellationToken token);
    void deliver(std::vector<TopSong> songs);

    QList<TopSong> topSongs_;
    bool isLoading_ = true;
    bool showExport_ = false;
    std::optional<Listener> listenerTask_;
};

} // namespace velmor
