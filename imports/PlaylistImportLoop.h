#pragma once

#include "backend/Event.h"
#include "imports/ImportTrack.h"
#include "platform/async/CancellationToken.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class FirestoreService;

// What one run submits: every track, in playlist order, as a suggested request into the
// event, each with the same notes. The list is the one the run started with; a playlist
// loaded later does not change it.
struct PlaylistImportJob {
    Event event; // its id is the target; its name ends the closing log line
    QList<ImportTrack> tracks;
    QString notes;
    // Whether a cancellation that comes during the last track still stops the run (no
    // summary; reported as cancelled), instead of the run ending as though it had not come.
    bool stopsWhenCancelledDuringLastTrack = false;
};

// How a run ended.
struct PlaylistImportResult {
    // Stopped by the cancellation test before a track (or after the last one, when the job
    // asks for that): no summary was logged.
    bool cancelled = false;
    int succeeded = 0;
    int failed = 0;
    int total = 0;
    // The reason of the last failure counted (its localized description); empty before one.
    QString lastFailure;
    // The titles of the tracks that failed, in playlist order.
    QStringList failedTitles;

    // A run that went through every track without importing any of them.
    bool everyTrackFailed() const { return !cancelled && total > 0 && succeeded == 0; }
    // "<failed> of <total> tracks failed to import", then ": " and the last failure's reason
    // without its closing full stop, so the DJ knows what to do about it.
    QString failedTracksText() const;
    // For a run that imported some tracks and lost others: "<succeeded> of <total> tracks
    // added; <failed> failed to import (" the first three failed titles in single quotes,
    // ", "-separated, then " and <k> more" for the rest, "): " and the last failure's reason
    // without its closing full stop, then "."; nothing for any other run.
    std::optional<QString> lostTracksText() const;
};

// The import loop every import shares once its target event exists (adding to an open
// event, or filling a new one): submits the tracks one after another through the
// callable, pauses between tracks, retries a rate-limited track after 2 s and 4 s, submits
// a track refused as unauthenticated once more after forcing a token refresh, reports
// each imported track's position, stops at the next track once cancelled, and logs every
// step and a closing summary that counts the tracks imported. Main thread.
//
// The waits end at once when the token is cancelled; a submission in flight runs to its
// end. Per-track failures never end the run: they are counted and logged. Whoever started
// the run decides what its end means for the screen (closing a sheet, selecting an event);
// the run itself touches nothing but the service and the log, and calls `progressed` only
// while its caller lets it (the callback checks that its screen is still there).
class PlaylistImportLoop {
public:
    // The service is asked for afresh at every submission attempt.
    using ServiceAccess = std::function<FirestoreService&()>;
    // The 1-based position of a track just imported.
    using Progress = std::function<void(int position)>;

    static constexpr int maxAttempts = 3;
    static constexpr std::chrono::milliseconds pauseBetweenTracks{500};
    // The wait before retry k is k times this.
    static constexpr std::chrono::milliseconds retryStep{2000};

    static QCoro::Task<PlaylistImportResult> run(PlaylistImportJob job, ServiceAccess service,
                                                 CancellationToken token, Progress progressed);

    // The backend's rate limit: the callable's resource-exhausted status, or a description
    // that mentions waiting or a rate (in any letter case, also inside a longer word).
    static bool isRateLimited(const std::exception_ptr& error);
    // The callable's unauthenticated status: the ID token was refused.
    static bool isUnauthenticated(const std::exception_ptr& error);
};

} // namespace velmor
