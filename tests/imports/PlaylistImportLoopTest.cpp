/*
 * Tests PlaylistImportLoop::run against an ImportStack fixture. Each test builds a track list and
 * runs the loop to completion through runLoop. It then checks the captured log lines, the returned
 * PlaylistImportResult, the requests the stack stored, and the calls the stack received with the
 * time gaps between them. The progress callback is the hook a test uses to act during a run: it
 * records positions, restarts a timer, schedules a cancel or stops a relay. Errors injected into
 * the stack drive the retry, failure and token-refresh paths, and isRateLimited is checked on its
 * own against a table of exceptions.
 */
#include "imports/PlaylistImportLoop.h"

#include "backend/CloudError.h"
#include "platform/errors/NetworkError.h"
#include "tests/imports/fixtures/ImportStack.h"
#include "tests/imports/fixtures/TcpRelay.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/support/RunTask.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Passed with every run; each stored request is expected to carry this text back unchanged.
const QString notes = u"Suggested By Event DJ"_s;

// Every track gets the same artist and no artwork (the nullopt third field), in the given order,
// so track n is titles[n-1].
QList<ImportTrack> tracks(const QStringList& titles) {
    QList<ImportTrack> list;
    for (const QString& title : titles)
        list.append({title, u"The Band"_s, std::nullopt});
    return list;
}

// Keeps the order of the stored requests, so tests can compare it with playlist order.
QStringList titlesOf(const QList<StoredRequest>& stored) {
    QStringList titles;
    for (const StoredRequest& request : stored)
        titles.append(request.title);
    return titles;
}

// Outcomes as the stack records them per call, such as "stored", "resource-exhausted" or
// "unauthenticated".
QStringList outcomesOf(const QList<ReceivedCall>& calls) {
    QStringList outcomes;
    for (const ReceivedCall& call : calls)
        outcomes.append(call.outcome);
    return outcomes;
}

// Runs the loop over the stack's event with the shared notes and the stack's service access, and
// waits for the task through run(). By default it uses a fresh token and no progress callback.
PlaylistImportResult runLoop(ImportStack& stack, QList<ImportTrack> list, CancellationToken token = {},
                             PlaylistImportLoop::Progress progressed = {}) {
    return run(PlaylistImportLoop::run({stack.event, std::move(list), notes}, stack.serviceAccess(),
                                       std::move(token), std::move(progressed)));
}

// Comparing one joined string makes a failing EXPECT_EQ print the whole expected and actual logs.
QString joined(const QStringList& lines) {
    return lines.join(u'\n');
}

} // namespace

// Five tracks become five suggested requests in playlist order, each arriving at least the
// pause after the one before; no pause follows the last; the log tells each step.
TEST(PlaylistImportLoop, SubmitsEveryTrackPacedAsSuggestions) {
    ImportStack stack;
    QList<ImportTrack> list = tracks({u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s, u"Épsilon"_s});
    // Only the first track has artwork, so the test can check that it reaches stored[0] and that
    // stored[1] stays without any.
    list[0].artworkURL = u"https://art.example/alpha.jpg"_s;
    QList<int> positions;
    // Restarted on each progress call, so after the run it measures the time since the last
    // success.
    QElapsedTimer sinceLastImported;

    LogCapture log;
    // Progress receives the 1-based position of each track that succeeded.
    const PlaylistImportResult result = runLoop(stack, list, {}, [&](int position) {
        positions.append(position);
        sinceLastImported.start();
    });
    // Read straight after run returns; a pause after track 5 would push this past 500 ms.
    const qint64 afterLast = sinceLastImported.elapsed();

    EXPECT_EQ(joined(log.lines()), joined({
                                       u"📤 Submitting track 1/5: 'Alpha' by The Band"_s,
                                       u"✅ Success! (1 succeeded, 0 failed)"_s,
                                       u"📤 Submitting track 2/5: 'Beta' by The Band"_s,
                                       u"✅ Success! (2 succeeded, 0 failed)"_s,
                                       u"📤 Submitting track 3/5: 'Gamma' by The Band"_s,
                                       u"✅ Success! (3 succeeded, 0 failed)"_s,
                                       u"📤 Submitting track 4/5: 'Delta' by The Band"_s,
                                       u"✅ Success! (4 succeeded, 0 failed)"_s,
                                       u"📤 Submitting track 5/5: 'Épsilon' by The Band"_s,
                                       u"✅ Success! (5 succeeded, 0 failed)"_s,
                                       u"📊 Import complete: 5 succeeded, 0 failed out of 5 total"_s,
                                       u"✅ Imported 5 songs to event Garden Reception"_s,
                                   }));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.succeeded, 5);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(positions, QList<int>({1, 2, 3, 4, 5}));

    const QList<StoredRequest> stored = stack.storedRequests();
    EXPECT_EQ(titlesOf(stored), QStringList({u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s, u"Épsilon"_s}));
    for (const StoredRequest& request : stored) {
        EXPECT_EQ(request.notes, notes);
        EXPECT_TRUE(request.isPlaylistImport);
        EXPECT_EQ(request.artist, u"The Band"_s);
    }
    // Asserted before stored[0] and stored[1] are indexed.
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[0].artworkURL, u"https://art.example/alpha.jpg"_s);
    EXPECT_FALSE(stored[1].artworkURL);

    const QList<ReceivedCall> calls = stack.receivedCalls();
    ASSERT_EQ(calls.size(), 5);
    // The gaps are between consecutive received calls: five calls give four gaps, and each must be
    // at least 500 ms.
    for (qint64 gap : ImportStack::gaps(calls))
        EXPECT_GE(gap, 500) << "the pause between tracks";
    // The run ended in the same turn as its last success: no pause after it.
    EXPECT_LT(afterLast, 500);
}

// A rate-limited track is tried again after 2.0 s and 4.0 s, then fails "after 3 attempts";
// the run goes on with the next track.
TEST(PlaylistImportLoop, RetriesRateLimitedTrackTwice) {
    ImportStack stack;
    const QString limit = u"Too many requests. Please wait a moment before submitting another song."_s;
    // The count of 3 makes the first three calls refused, so 'One' is refused on all three of its
    // attempts and 'Two' is then stored.
    stack.injectError(u"RESOURCE_EXHAUSTED"_s, limit, 3);

    LogCapture log;
    const PlaylistImportResult result = runLoop(stack, tracks({u"One"_s, u"Two"_s}));

    // The waits double, 2.0s then 4.0s. After the third refusal, the failure line names the
    // attempt count and the error's kind and message.
    EXPECT_EQ(
        joined(log.lines()),
        joined({
            u"📤 Submitting track 1/2: 'One' by The Band"_s,
            u"⚠️ Rate limited, waiting 2.0s before retry 1/3..."_s,
            u"⚠️ Rate limited, waiting 4.0s before retry 2/3..."_s,
            u"❌ Failed to import track 'One' after 3 attempts: resourceExhausted(\""_s + limit + u"\")"_s,
            u"   Error details: "_s + limit,
            u"📤 Submitting track 2/2: 'Two' by The Band"_s,
            u"✅ Success! (1 succeeded, 1 failed)"_s,
            u"📊 Import complete: 1 succeeded, 1 failed out of 2 total"_s,
            u"✅ Imported 1 songs to event Garden Reception"_s,
        }));
    EXPECT_EQ(result.succeeded, 1);
    EXPECT_EQ(result.failed, 1);

    const QList<ReceivedCall> calls = stack.receivedCalls();
    EXPECT_EQ(outcomesOf(calls), QStringList({u"resource-exhausted"_s, u"resource-exhausted"_s,
                                              u"resource-exhausted"_s, u"stored"_s}));
    // Four calls give three gaps: the 2000 and 4000 ms backoffs, then the 500 ms pause after the
    // failed 'One' before 'Two'.
    const QList<qint64> gaps = ImportStack::gaps(calls);
    ASSERT_EQ(gaps.size(), 3);
    EXPECT_GE(gaps[0], 2000);
    EXPECT_GE(gaps[1], 4000);
    EXPECT_GE(gaps[2], 500);
    EXPECT_EQ(titlesOf(stack.storedRequests()), QStringList{u"Two"_s});
}

// The backend's resource-exhausted status is a rate limit whatever its message says; a
// track that goes through on its second attempt counts once, as imported.
TEST(PlaylistImportLoop, ResourceExhaustedIsRateLimitWhateverItsText) {
    ImportStack stack;
    // A single injected error means the first attempt is refused and the second one is stored.
    stack.injectError(u"RESOURCE_EXHAUSTED"_s, u"Quota exceeded."_s, 1);

    LogCapture log;
    const PlaylistImportResult result = runLoop(stack, tracks({u"Solo"_s}));

    EXPECT_EQ(joined(log.lines()), joined({
                                       u"📤 Submitting track 1/1: 'Solo' by The Band"_s,
                                       u"⚠️ Rate limited, waiting 2.0s before retry 1/3..."_s,
                                       u"✅ Success! (1 succeeded, 0 failed)"_s,
                                       u"📊 Import complete: 1 succeeded, 0 failed out of 1 total"_s,
                                       u"✅ Imported 1 songs to event Garden Reception"_s,
                                   }));
    EXPECT_EQ(result.succeeded, 1);
    EXPECT_EQ(result.failed, 0);
    // Two calls give one gap, which is the 2.0 s backoff.
    const QList<qint64> gaps = ImportStack::gaps(stack.receivedCalls());
    ASSERT_EQ(gaps.size(), 1);
    EXPECT_GE(gaps[0], 2000);
}

// Another refusal fails its track at once, in the short form, and the pause still follows;
// the closing line counts the tracks imported (2), not the last position imported (3).
TEST(PlaylistImportLoop, FailedTrackIsNotCountedAsImported) {
    ImportStack stack;
    // This message contains neither "wait" nor "rate", so the track is not retried and its failure
    // line has no "after N attempts".
    stack.injectError(u"INVALID_ARGUMENT"_s, u"The title is not allowed."_s, 1);
    QList<int> positions;

    LogCapture log;
    // The failed first track never reports progress, so only positions 2 and 3 arrive.
    const PlaylistImportResult result = runLoop(stack, tracks({u"One"_s, u"Two"_s, u"Three"_s}), {},
                                                [&](int position) { positions.append(position); });

    EXPECT_EQ(joined(log.lines()),
              joined({
                  u"📤 Submitting track 1/3: 'One' by The Band"_s,
                  u"❌ Failed to import track 'One': invalidArgument(\"The title is not allowed.\")"_s,
                  u"   Error details: The title is not allowed."_s,
                  u"📤 Submitting track 2/3: 'Two' by The Band"_s,
                  u"✅ Success! (1 succeeded, 1 failed)"_s,
                  u"📤 Submitting track 3/3: 'Three' by The Band"_s,
                  u"✅ Success! (2 succeeded, 1 failed)"_s,
                  u"📊 Import complete: 2 succeeded, 1 failed out of 3 total"_s,
                  u"✅ Imported 2 songs to event Garden Reception"_s,
              }));
    EXPECT_EQ(positions, QList<int>({2, 3}));
    EXPECT_EQ(result.succeeded, 2);
    const QList<qint64> gaps = ImportStack::gaps(stack.receivedCalls());
    ASSERT_EQ(gaps.size(), 2);
    // gaps[0] lies between the refused 'One' and the call for 'Two'.
    EXPECT_GE(gaps[0], 500) << "a failed track is paused after like any other";
}

// Cancelled during the pause after track 2: that wait ends at once and is logged, the run
// stops before track 3 without a summary, and nothing more is submitted.
TEST(PlaylistImportLoop, CancelDuringPauseStopsBeforeTheNextTrack) {
    ImportStack stack;
    CancellationToken token;

    LogCapture log;
    // The cancel fires 100 ms after track 2's progress, which falls inside the pause of at least
    // 500 ms that follows it.
    const PlaylistImportResult result =
        runLoop(stack, tracks({u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s}), token, [&](int position) {
            if (position == 2)
                QTimer::singleShot(100ms, [token] { token.cancel(); });
        });

    // The cancellation shows up as an error logged against track 2. The cancel line ends the log,
    // and no summary line follows.
    EXPECT_EQ(joined(log.lines()), joined({
                                       u"📤 Submitting track 1/4: 'One' by The Band"_s,
                                       u"✅ Success! (1 succeeded, 0 failed)"_s,
                                       u"📤 Submitting track 2/4: 'Two' by The Band"_s,
                                       u"✅ Success! (2 succeeded, 0 failed)"_s,
                                       u"❌ Unexpected error for track 'Two': CancellationError()"_s,
                                       u"   Error details: The operation was cancelled."_s,
                                       u"⚠️ Import cancelled by user"_s,
                                   }));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.succeeded, 2);
    EXPECT_EQ(titlesOf(stack.storedRequests()), QStringList({u"One"_s, u"Two"_s}));
    // Only the first two tracks ever reached the backend.
    EXPECT_EQ(stack.receivedCalls().size(), 2);
}

// The Functions emulator going away mid-import fails the remaining tracks, each with the
// connection's failure in the log; the requests already written all stay.
TEST(PlaylistImportLoop, ServiceGoneMidImportFailsTheRest) {
    // The stack reaches the Functions emulator through this relay, so stopping the relay cuts the
    // connection while the emulator keeps running.
    TcpRelay relay(devstack::functionsHost());
    ImportStack stack(relay.host());

    LogCapture log;
    const PlaylistImportResult result =
        runLoop(stack, tracks({u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s}), {}, [&](int position) {
            if (position == 2)
                relay.stop();
        });

    const QStringList lines = log.lines();
    EXPECT_EQ(result.succeeded, 2);
    EXPECT_EQ(result.failed, 2);
    // Each failure is found by its text rather than by its index, so the test pins only that the
    // line is present and that the details line follows it.
    for (const QString& title : {u"Three"_s, u"Four"_s}) {
        const qsizetype failure = lines.indexOf(u"❌ Failed to import track '"_s + title +
                                                u"': unknown(\"Could not connect to the server.\")"_s);
        ASSERT_GE(failure, 0) << joined(lines).toStdString();
        // value() returns an empty string past the end, so a missing details line fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(lines.value(failure + 1), u"   Error details: Could not connect to the server."_s);
    }
    EXPECT_EQ(lines.last(), u"✅ Imported 2 songs to event Garden Reception"_s);
    EXPECT_EQ(titlesOf(stack.storedRequests()), QStringList({u"One"_s, u"Two"_s}));
    // Tracks 3 and 4 never reached the backend, so only two calls were received.
    EXPECT_EQ(stack.receivedCalls().size(), 2);
}

// A track refused as unauthenticated is submitted once more after a forced token refresh:
// a token that had gone stale passes then and the track counts as imported; one refused
// again fails with that refusal, once per track.
TEST(PlaylistImportLoop, RefusedTokenIsRefreshedOnceBeforeTheTrackFails) {
    {
        ImportStack stack;
        // The first call is refused as unauthenticated, and the loop forces a refresh and submits
        // the track again.
        stack.session->holdStaleToken(u"stale-token"_s);
        LogCapture log;
        const PlaylistImportResult result = runLoop(stack, tracks({u"One"_s, u"Two"_s}));
        EXPECT_EQ(result.succeeded, 2);
        EXPECT_EQ(result.failed, 0);
        // One refresh serves the whole run, because the fresh token also passes for 'Two'.
        EXPECT_EQ(stack.session->forcedRefreshes(), 1);
        EXPECT_EQ(log.lines().count(u"⚠️ Sign-in token refused, retrying with a fresh token..."_s), 1);
        // Three calls are made in all; the refused one is not recorded as "stored".
        EXPECT_EQ(outcomesOf(stack.receivedCalls()).count(u"stored"_s), 2);
        EXPECT_EQ(titlesOf(stack.storedRequests()), QStringList({u"One"_s, u"Two"_s}));
    }
    {
        ImportStack stack;
        // With no count given, every call in this run is refused, as the four "unauthenticated"
        // outcomes below show.
        stack.injectError(u"UNAUTHENTICATED"_s, u"The ID token is not valid."_s);
        const PlaylistImportResult result = runLoop(stack, tracks({u"One"_s, u"Two"_s}));
        EXPECT_EQ(result.succeeded, 0);
        EXPECT_EQ(result.failed, 2);
        EXPECT_EQ(result.failedTitles, QStringList({u"One"_s, u"Two"_s}));
        // One forced refresh per track, and each track gets exactly two calls: the first and the
        // retry after refresh.
        EXPECT_EQ(stack.session->forcedRefreshes(), 2);
        EXPECT_EQ(outcomesOf(stack.receivedCalls()), QStringList(4, u"unauthenticated"_s));
    }
}

// What counts as rate limiting: the resource-exhausted status, or "wait" or "rate" anywhere
// in the lower-cased description.
TEST(PlaylistImportLoop, RecognisesRateLimits) {
    using Kind = CloudError::Kind;
    // Worked cases: "Could not generate a title" counts because "generate" contains "rate".
    // "Please WAIT" counts once lower-cased. The timeout error has neither word, and its kind is
    // not resource-exhausted.
    const struct {
        std::exception_ptr error;
        bool limited;
    } cases[] = {
        {std::make_exception_ptr(CloudError(Kind::resourceExhausted, u"Quota exceeded."_s)), true},
        {std::make_exception_ptr(CloudError(Kind::failedPrecondition, u"Please WAIT a moment"_s)), true},
        {std::make_exception_ptr(CloudError(Kind::internalError, u"Rate exceeded"_s)), true},
        {std::make_exception_ptr(CloudError(Kind::invalidArgument, u"Could not generate a title"_s)), true},
        {std::make_exception_ptr(CloudError(Kind::invalidArgument, u"The title is not allowed."_s)), false},
        {std::make_exception_ptr(urlError(urlerror::timedOut)), false},
    };
    // Each exception is rethrown only to get what() for the failure message; isRateLimited itself
    // takes the exception_ptr.
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(PlaylistImportLoop::isRateLimited(c.error), c.limited) << e.what();
        }
    }
}
