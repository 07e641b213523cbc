/*
 * Provides fixed-token doubles for the session and attestation interfaces, and helpers that drive
 * a QCoro call task to its end from synchronous test code. runCall wraps the task in a coroutine
 * that turns a throw into a stored exception, waits for that coroutine, then rethrows the
 * exception. callError relies on runCall to get a DomainError back.
 */
#include "tests/support/CallableFixtures.h"

#include <exception>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace velmor::test {

std::optional<auth::User> FixedSession::currentUser() const {
    // No token means no signed-in user.
    if (!token_)
        return std::nullopt;
    return auth::User{uid_, true, {}};
}

// QCoro 0.8 moves from a non-const lvalue handed to co_return: hand it a copy.
QCoro::Task<std::optional<QString>> FixedSession::idToken(bool) {
    std::optional<QString> token = token_;
    co_return token;
}

QCoro::Task<std::optional<QString>> FixedAttestation::attestationToken() {
    std::optional<QString> token = token_;
    co_return token;
}

namespace {

struct Outcome {
    QJsonValue result;
    std::exception_ptr error;
};

QCoro::Task<Outcome> capture(QCoro::Task<QJsonValue> task) {
    Outcome outcome;
    // Catching inside the coroutine lets waitFor return even when the call throws.
    try {
        QJsonValue result = co_await std::move(task);
        outcome.result = std::move(result);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QJsonValue runCall(QCoro::Task<QJsonValue> task) {
    Outcome outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return outcome.result;
}

DomainError callError(QCoro::Task<QJsonValue> task) {
    try {
        const QJsonValue result = runCall(std::move(task));
        ADD_FAILURE() << "the call succeeded with " << result.toVariant().toString().toStdString();
    } catch (const DomainError& error) {
        return error;
    }
    // Reached only after a success was reported; errors other than DomainError pass through
    // uncaught.
    return DomainError({}, 0, {});
}

} // namespace velmor::test
