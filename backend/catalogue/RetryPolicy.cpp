#include "backend/catalogue/RetryPolicy.h"

#include "platform/async/GiveWay.h"
#include "platform/errors/DomainError.h"

#include <QRandomGenerator>
#include <climits>
#include <cmath>

namespace velmor {

bool isRetryableError(const std::exception& error) {
    auto* domainError = dynamic_cast<const DomainError*>(&error);
    if (!domainError)
        return false;
    const int code = domainError->code();
    if (domainError->domain() == errordomain::network)
        return code == -1001 || code == -1003 || code == -1004 || code == -1005 || code == -1006;
    if (domainError->domain() == errordomain::functions)
        return code == 14 || code == 4 || code == 13;
    if (domainError->domain() == errordomain::firestore)
        return code == 14 || code == 4;
    return false;
}

std::chrono::nanoseconds backoffDelay(int attempt, double baseDelaySeconds, double jitterSeconds) {
    // The event loop's timers hold at most INT_MAX milliseconds.
    constexpr double maxNanoseconds = static_cast<double>(INT_MAX) * 1e6;
    const double seconds = std::ldexp(baseDelaySeconds, attempt) + jitterSeconds;
    const double nanoseconds = seconds * 1e9;
    if (!(nanoseconds > 0))
        return std::chrono::nanoseconds(0);
    if (nanoseconds >= maxNanoseconds)
        return std::chrono::nanoseconds(static_cast<std::int64_t>(maxNanoseconds));
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

double drawBackoffJitter() {
    // generateDouble() is in [0, 1); the closed upper end is a single value apart.
    return QRandomGenerator::system()->generateDouble() * 0.15;
}

QCoro::Task<> sleepBeforeRetry(int attempt, double baseDelaySeconds) {
    const auto delay = backoffDelay(attempt, baseDelaySeconds, drawBackoffJitter());
    // Nobody cancels this token: a cancelled wait would only mean retrying at once.
    co_await cancellableSleep(std::chrono::ceil<std::chrono::milliseconds>(delay), CancellationToken());
}

} // namespace velmor
