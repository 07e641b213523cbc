/*
 * Submits a playlist's tracks to an event one at a time and tallies the outcome into a
 * PlaylistImportResult; the result's two text methods turn that tally into a sheet's error row.
 * run first checks, once, that the account still exists. Then, for each track, it submits the
 * track, retries once with a fresh token after an unauthenticated refusal, and backs off on a rate
 * limit up to maxAttempts tries. It pauses between tracks. Cancellation is checked before each
 * track and cuts waits short through cancellableSleep. A track whose wait was cut short counts as
 * failed.
 */
#include "imports/PlaylistImportLoop.h"

#include "backend/CloudError.h"
#include "backend/FirestoreService.h"
#include "imports/ImportErrorText.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/AuthenticationRequired.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// What a cancelled wait shows in the log.
const QString cancelledWhole = u"CancellationError()"_s;
// This text also becomes the result's lastFailure, so the error row of a run cut short ends with
// it.
const QString cancelledDescription = u"The operation was cancelled."_s;

// True when there is no session to ask.
QCoro::Task<bool> confirmAccount(FirestoreService& service) {
    const std::shared_ptr<auth::UserSession> session = service.session();
    if (!session)
        co_return true;
    // Nothing in this function or in run catches an exception thrown here, so it ends the run.
    const bool exists = co_await session->confirmAccount();
    co_return exists;
}

void logDetails(const QString& description) {
    logLine(u"   Error details: "_s + description);
}

QString seconds(std::chrono::milliseconds delay) {
    // For example, 1500 ms gives "1.5".
    return QString::number(static_cast<double>(delay.count()) / 1000.0, 'f', 1);
}

// ": " and the reason without its closing full stop; nothing without a reason.
QString reasonPart(const QString& lastFailure) {
    // For example, " Quota exceeded. " becomes ": Quota exceeded", while "" or "." gives an empty
    // string.
    QString reason = lastFailure.trimmed();
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return reason.isEmpty() ? QString() : u": "_s + reason;
}

} // namespace

QString PlaylistImportResult::failedTracksText() const {
    // For example, failed 2 and total 10, with "Denied.", give "2 of 10 tracks failed to import:
    // Denied".
    return QString::number(failed) + u" of "_s + QString::number(total) + u" tracks failed to import"_s +
           reasonPart(lastFailure);
}

std::optional<QString> PlaylistImportResult::lostTracksText() const {
    // Only a run that was not cancelled, with some successes and some failures, has lost tracks.
    // Otherwise callers use failedTracksText or nothing.
    if (cancelled || failed == 0 || succeeded == 0)
        return std::nullopt;
    constexpr qsizetype named = 3;
    QStringList quoted;
    // At most the first three failed titles, each in single quotes.
    for (const QString& title : failedTitles.first(std::min(named, failedTitles.size())))
        quoted.append(u'\'' + title + u'\'');
    QString names = quoted.join(u", "_s);
    // The rest is counted from failed, not from failedTitles. For example, failed 5 gives "'A',
    // 'B', 'C' and 2 more".
    if (const qsizetype more = failed - quoted.size(); more > 0)
        names += u" and "_s + QString::number(more) + u" more"_s;
    // For example: "7 of 12 tracks added; 5 failed to import ('A', 'B', 'C' and 2 more): Denied."
    return QString::number(succeeded) + u" of "_s + QString::number(total) + u" tracks added; "_s +
           QString::number(failed) + u" failed to import ("_s + names + u')' + reasonPart(lastFailure) + u'.';
}

bool PlaylistImportLoop::isUnauthenticated(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the code looks at the exception's type; anything other than a
        // CloudError is not unauthenticated.
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        return cloud.kind() == CloudError::Kind::unauthenticated;
    } catch (...) {
    }
    return false;
}

bool PlaylistImportLoop::isRateLimited(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        // A CloudError of any other kind falls through to the text test below.
        if (cloud.kind() == CloudError::Kind::resourceExhausted)
            return true;
    } catch (...) {
    }
    const QString text = localizedDescription(error).toLower();
    // The text test is a case-insensitive substring match on the localized description.
    return text.contains(u"wait"_s) || text.contains(u"rate"_s);
}

QCoro::Task<PlaylistImportResult> PlaylistImportLoop::run(PlaylistImportJob job, ServiceAccess service,
                                                          CancellationToken token, Progress progressed) {
    PlaylistImportResult result;
    const int total = static_cast<int>(job.tracks.size());
    result.total = total;

    // Each call that finds the token cancelled logs once and marks the result cancelled.
    const auto stopIfCancelled = [&] {
        if (!token.isCancelled())
            return false;
        logLine(u"⚠️ Import cancelled by user"_s);
        result.cancelled = true;
        return true;
    };
    // Before the first track: an account deleted on another machine keeps its ID token for the
    // hour. The service's answer that it is gone signs the DJ out, and nothing is submitted.
    if (total > 0) {
        const bool accountExists = co_await confirmAccount(service());
        if (!accountExists) {
            const CloudError signedOut(CloudError::Kind::unauthenticated,
                                       QString::fromUtf8(authenticationRequiredMessage));
            logLine(u"❌ Nothing imported, the account was signed out: "_s + signedOut.textualForm());
            // Every track counts as failed and none succeeded, so lostTracksText gives nothing and
            // the row comes from failedTracksText.
            result.failed = total;
            result.lastFailure = signedOut.errorDescription();
            for (const ImportTrack& track : job.tracks)
                result.failedTitles.append(track.title);
            co_return result;
        }
    }
    for (int i = 0; i < total; ++i) {
        const ImportTrack track = job.tracks.at(i);
        const bool isLast = i == total - 1;
        // Checked before each track, including the first.
        if (stopIfCancelled())
            co_return result;
        logLine(u"📤 Submitting track "_s + QString::number(i + 1) + u'/' + QString::number(total) + u": '"_s +
                track.title + u"' by "_s + track.artist);

        // Per track: attempts counts failures after any token retry, and tokenRefreshed allows one
        // fresh-token retry.
        int attempts = 0;
        bool tokenRefreshed = false;
        std::exception_ptr lastError;
        bool imported = false;
        bool waitInterrupted = false;
        while (true) {
            std::exception_ptr failure;
            try {
                // Named: the notes convert to a temporary, which g++ 12 would destroy twice
                // across the suspension.
                QCoro::Task<RequestItem> submission = service().submitRequest(
                    job.event.id, track.title, track.artist, job.notes, track.artworkURL, true);
                co_await submission;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) {
                ++result.succeeded;
                // Called only on success with the track's one-based position, so positions of
                // failed tracks are never reported.
                if (progressed)
                    progressed(i + 1);
                logLine(u"✅ Success! ("_s + QString::number(result.succeeded) + u" succeeded, "_s +
                        QString::number(result.failed) + u" failed)"_s);
                imported = true;
                break;
            }
            lastError = failure;
            // A second unauthenticated refusal for the same track skips this branch and counts as
            // an attempt.
            if (!tokenRefreshed && isUnauthenticated(failure)) {
                // The held token may have been revoked or expired early: one more submission
                // with a fresh one, before the track counts as failed.
                tokenRefreshed = true;
                logLine(u"⚠️ Sign-in token refused, retrying with a fresh token..."_s);
                if (const std::shared_ptr<auth::UserSession> session = service().session()) {
                    try {
                        QCoro::Task<std::optional<QString>> refreshing = session->idToken(true);
                        co_await refreshing;
                    } catch (...) {
                        // The retry meets the same refusal and the track fails with it.
                    }
                }
                // The token retry does not count toward attempts.
                continue;
            }
            ++attempts;
            // An error that is not a rate limit stops the track after its first attempt.
            if (!isRateLimited(failure) || attempts >= maxAttempts)
                break;
            // The back-off grows linearly: the second wait is twice the first.
            const std::chrono::milliseconds delay = retryStep * attempts;
            logLine(u"⚠️ Rate limited, waiting "_s + seconds(delay) + u"s before retry "_s +
                    QString::number(attempts) + u"/"_s + QString::number(maxAttempts) + u"..."_s);
            // A false answer means the token was cancelled during the wait.
            const bool waited = co_await cancellableSleep(delay, token);
            if (!waited) {
                waitInterrupted = true;
                break;
            }
        }

        // A track cut short in its wait is counted in the block below instead, so it is counted
        // only once here.
        if (!imported && !waitInterrupted) {
            ++result.failed;
            const QString whole = importErrorPrintedWhole(lastError);
            if (attempts >= maxAttempts) {
                logLine(u"❌ Failed to import track '"_s + track.title + u"' after "_s +
                        QString::number(attempts) + u" attempts: "_s + whole);
            } else {
                logLine(u"❌ Failed to import track '"_s + track.title + u"': "_s + whole);
            }
            // Each failed track overwrites lastFailure, so the result carries the latest reason.
            result.lastFailure = localizedDescription(lastError);
            result.failedTitles.append(track.title);
            logDetails(result.lastFailure);
        }

        bool pauseInterrupted = false;
        // No pause follows the last track or a wait that was cut short.
        if (!waitInterrupted && !isLast)
            pauseInterrupted = !(co_await cancellableSleep(pauseBetweenTracks, token));
        if (waitInterrupted || pauseInterrupted) {
            // Only a cancellation ends a wait early; the next track's test stops the run.
            ++result.failed;
            result.lastFailure = cancelledDescription;
            result.failedTitles.append(track.title);
            logLine(u"❌ Unexpected error for track '"_s + track.title + u"': "_s + cancelledWhole);
            logDetails(cancelledDescription);
            if (!isLast)
                co_await cancellableSleep(pauseBetweenTracks, token);
        }
    }

    // With this flag set (a new-event run passes true), a cancel during the last track marks the
    // result cancelled and skips the completion log. Without it, the run reports itself complete.
    if (job.stopsWhenCancelledDuringLastTrack && stopIfCancelled())
        co_return result;

    logLine(u"📊 Import complete: "_s + QString::number(result.succeeded) + u" succeeded, "_s +
            QString::number(result.failed) + u" failed out of "_s + QString::number(total) + u" total"_s);
    // The tracks imported, whatever position the last of them had.
    logLine(u"✅ Imported "_s + QString::number(result.succeeded) + u" songs to event "_s + job.event.name);
    co_return result;
}

} // namespace velmor
