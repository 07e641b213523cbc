/*
 * Checks the error-handling helpers the backend uses. userFacingMessage turns errors into
 * user-facing text, and the AppError catalogue supplies stable ids. ErrorContext builds analytics
 * keys, and isRetryableError with retryWithBackoff decides whether and when to retry a failing
 * coroutine. The tests build errors directly, and the retry test uses a local counter-driven
 * coroutine instead of a database. Only the backoff test takes real time, because it waits between
 * attempts.
 */
#include "backend/ServiceErrorMessages.h"
#include "backend/catalogue/AppError.h"
#include "backend/catalogue/ErrorContext.h"
#include "backend/catalogue/RetryPolicy.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace velmor;
using velmor::test::run;

// Each source's table, its fallback, and the general fallback for other domains and exceptions.
TEST(ServiceErrorMessages, TablesAndFallbacks) {
    struct Case {
        QString domain;
        int code;
        QString expected;
    };
    const QString desc = u"Boom."_s;
    // Each known domain falls back to its own prefix. For example, auth 17026 gives
    // "Authentication error: Boom." and firestore 5 gives "Database error: Boom." The network
    // fallback for -1002 leaves the description out. Any other domain gets "An error occurred:",
    // including functions and the lowercase "firestoreerrordomain", so domains are compared
    // exactly.
    const std::vector<Case> cases{
        {errordomain::auth, 17004, u"Authentication failed. Please sign in again."_s},
        {errordomain::auth, 17005, u"This account has been disabled. Please contact support."_s},
        {errordomain::auth, 17009, u"Incorrect password. Please try again."_s},
        {errordomain::auth, 17010, u"Too many attempts. Please wait a moment and try again."_s},
        {errordomain::auth, 17011, u"Account not found. Please sign in again."_s},
        {errordomain::auth, 17020,
         u"Network connection failed. Please check your internet connection and try again."_s},
        {errordomain::auth, 17021, u"Your session has expired. Please sign in again."_s},
        {errordomain::auth, 17026, u"Authentication error: Boom."_s},
        {errordomain::network, -1009, u"No internet connection. Please check your network settings."_s},
        {errordomain::network, -1006, u"DNS lookup failed. Please check your network settings."_s},
        {errordomain::network, -1005, u"Network connection lost. Please try again."_s},
        {errordomain::network, -1004, u"Cannot connect to server. Please check your internet connection."_s},
        {errordomain::network, -1003, u"Cannot connect to server. Please check your internet connection."_s},
        {errordomain::network, -1001,
         u"Connection timed out. Please check your internet connection and try again."_s},
        {errordomain::network, -1002,
         u"Network error: Please check your internet connection and try again."_s},
        {errordomain::firestore, 4,
         u"Request timed out. Please check your internet connection and try again."_s},
        {errordomain::firestore, 7, u"Access denied. Your session may have expired. Please sign in again."_s},
        {errordomain::firestore, 8, u"Too many requests. Please wait a moment and try again."_s},
        {errordomain::firestore, 14, u"Service temporarily unavailable. Please try again in a moment."_s},
        {errordomain::firestore, 5, u"Database error: Boom."_s},
        {u"FirestoreService"_s, 1001, u"An error occurred: Boom."_s},
        {errordomain::functions, 7, u"An error occurred: Boom."_s},
        {u"firestoreerrordomain"_s, 7, u"An error occurred: Boom."_s},
    };
    for (const Case& c : cases) {
        const DomainError error(c.domain, c.code, desc);
        EXPECT_EQ(userFacingMessage(error), c.expected) << c.domain.toStdString() << " " << c.code;
        // The same error seen through a std::exception reference must give the same text. So the
        // std::exception overload has to recognise a DomainError by its dynamic type, not just use
        // what().
        EXPECT_EQ(userFacingMessage(static_cast<const std::exception&>(error)), c.expected);
    }
    EXPECT_EQ(userFacingMessage(std::runtime_error("plain failure")), u"An error occurred: plain failure"_s);
    // The exception_ptr overload must look inside the stored exception. Firestore 8 maps to the
    // throttling text, not the generic fallback.
    EXPECT_EQ(userFacingMessage(std::make_exception_ptr(DomainError(errordomain::firestore, 8, desc))),
              u"Too many requests. Please wait a moment and try again."_s);
}

// Every catalogue case has its stable code; unknown's payload never changes it.
TEST(ErrorCatalogue, StableIds) {
    using A = AppError;
    // The two unknown rows show that the extra exception and reason passed to unknown() do not
    // change its id.
    const std::vector<std::pair<AppError, QString>> cases{
        {A::network(A::NetworkReason::offline), u"err_network_offline"_s},
        {A::network(A::NetworkReason::timeout), u"err_network_timeout"_s},
        {A::auth(A::AuthReason::required), u"err_auth_required"_s},
        {A::auth(A::AuthReason::expired), u"err_auth_expired"_s},
        {A::validation(A::ValidationReason::missingFields), u"err_validation_missing_fields"_s},
        {A::validation(A::ValidationReason::blockedTerms), u"err_validation_blocked_terms"_s},
        {A::validation(A::ValidationReason::joinCodeInvalid), u"err_validation_join_code_invalid"_s},
        {A::firestore(A::FirestoreReason::notFound), u"err_fs_not_found"_s},
        {A::firestore(A::FirestoreReason::throttled), u"err_fs_throttled"_s},
        {A::firestore(A::FirestoreReason::unknown), u"err_fs_unknown"_s},
        {A::exportFailed(A::ExportTarget::appleMusic), u"err_export_apple_music"_s},
        {A::exportFailed(A::ExportTarget::spotify), u"err_export_spotify"_s},
        {A::exportFailed(A::ExportTarget::fileWriteFailed), u"err_export_file_write_failed"_s},
        {A::unknown(), u"err_unknown"_s},
        {A::unknown(std::make_exception_ptr(std::runtime_error("x")), u"why"_s), u"err_unknown"_s},
        {A::permissionDenied(), u"err_permission_denied"_s},
        {A::qrInvalid(), u"err_qr_invalid"_s},
    };
    for (const auto& [error, id] : cases)
        EXPECT_EQ(error.id(), id);
}

// The context holds one key per field that is set, a false flag included.
TEST(ErrorCatalogue, ContextCustomKeys) {
    EXPECT_TRUE(ErrorContext{}.customKeys().isEmpty());
    ErrorContext onlyFlag;
    onlyFlag.isForeground = false;
    // A flag set to false still counts as set, so it shows up as a key with value false and is not
    // dropped.
    EXPECT_EQ(onlyFlag.customKeys(), (QVariantMap{{u"is_foreground"_s, false}}));
    const ErrorContext full{u"events"_s, u"create"_s, u"ABC234"_s, u"u1"_s, true, u"wifi"_s};
    EXPECT_EQ(full.customKeys(), (QVariantMap{{u"screen"_s, u"events"_s},
                                              {u"flow"_s, u"create"_s},
                                              {u"event_id"_s, u"ABC234"_s},
                                              {u"user_id"_s, u"u1"_s},
                                              {u"is_foreground"_s, true},
                                              {u"network"_s, u"wifi"_s}}));
}

// Only the transient codes of each domain are retried; 13 only for the callable, nothing of other domains.
TEST(RetryPolicy, RetryableErrors) {
    struct Case {
        QString domain;
        int code;
        bool retryable;
    };
    // Some contrasts: functions 13 is retried but firestore 13 is not. Network -1009 (offline) and
    // -1002 are not retried, while the timeout and connection codes are. A retryable code in any
    // other domain is refused.
    for (const Case& c : std::vector<Case>{{errordomain::network, -1009, false},
                                           {errordomain::network, -1001, true},
                                           {errordomain::network, -1003, true},
                                           {errordomain::network, -1004, true},
                                           {errordomain::network, -1005, true},
                                           {errordomain::network, -1006, true},
                                           {errordomain::network, -1002, false},
                                           {errordomain::functions, 13, true},
                                           {errordomain::functions, 14, true},
                                           {errordomain::functions, 4, true},
                                           {errordomain::functions, 7, false},
                                           {errordomain::firestore, 13, false},
                                           {errordomain::firestore, 14, true},
                                           {errordomain::firestore, 4, true},
                                           {u"Other"_s, 14, false}})
        EXPECT_EQ(isRetryableError(DomainError(c.domain, c.code, {})), c.retryable)
            << c.domain.toStdString() << " " << c.code;
    // An exception with no domain or code is never treated as transient.
    EXPECT_FALSE(isRetryableError(std::runtime_error("x")));
}

namespace {

struct Runs {
    int count = 0;
    int failures = 0; // the first this many runs fail
};

// Counts every attempt before it may throw, so count is the number of runs. Code 14 in the
// firestore domain is retryable, so only the retry limit or the test stops it.
QCoro::Task<int> flaky(Runs* runs) {
    ++runs->count;
    if (runs->count <= runs->failures)
        throw DomainError(errordomain::firestore, 14, u"unavailable"_s);
    co_return runs->count;
}

int runRetry(int retries, double base, RetryTest test, Runs& runs) {
    // The factory builds a fresh task for each attempt, because a coroutine task can be awaited
    // only once. It captures runs by reference, so the counts are visible after run returns.
    return run(retryWithBackoff<int>(retries, base, std::move(test), [&runs] { return flaky(&runs); }));
}

} // namespace

// The operation runs at most limit + 1 times with doubling waits; a refused test or a zero limit throws at
// once.
TEST(RetryPolicy, RetryWithBackoffRunsAndWaits) {
    Runs recover{0, 1};
    // The first run fails and the second succeeds, so the result is count 2. A 0.001 s base keeps
    // the single wait short.
    EXPECT_EQ(runRetry(3, 0.001, {}, recover), 2);

    for (int limit : {0, -2}) {
        Runs once{0, 100};
        // With a 10 s base, any retry would make the test wait at least ten seconds. The count of
        // 1 also shows that a zero or negative limit runs the operation once and rethrows its
        // error.
        EXPECT_THROW(runRetry(limit, 10.0, {}, once), DomainError);
        EXPECT_EQ(once.count, 1);
    }
    Runs refusedRuns{0, 100};
    EXPECT_THROW(runRetry(
                     3, 10.0, [](const std::exception&) { return false; }, refusedRuns),
                 DomainError);
    // Returning false from the test stops the loop after the first failure, even though the limit
    // allows three retries.
    EXPECT_EQ(refusedRuns.count, 1);

    Runs always{0, 100};
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(runRetry(3, 0.05, {}, always), DomainError);
    EXPECT_EQ(always.count, 4);
    // Three retries mean four runs and three waits of base times 2^attempt.
    EXPECT_GE(timer.elapsed(), 350); // 50 + 100 + 200 ms, each plus up to 150 ms of jitter

    using std::chrono::nanoseconds;
    EXPECT_EQ(backoffDelay(0, 0.5, 0.0), nanoseconds(500'000'000));
    // Delays are in seconds: base × 2^attempt + jitter. For example, 0.5 × 2^3 + 0.125 = 4.125 s.
    EXPECT_EQ(backoffDelay(3, 0.5, 0.125), nanoseconds(4'125'000'000));
    // Huge attempt counts and bases must saturate to the same cap rather than overflowing, with
    // the jitter included.
    EXPECT_EQ(backoffDelay(2000, 1.0, 0.0), backoffDelay(3000, 1e300, 0.1));
    for (int i = 0; i < 100; ++i) {
        const double jitter = drawBackoffJitter();
        // Jitter is drawn in seconds between 0 and 0.15, which matches the 150 ms allowance above.
        EXPECT_TRUE(jitter >= 0.0 && jitter <= 0.15);
    }
}
