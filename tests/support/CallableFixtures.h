#pragma once

#include "platform/auth/UserSession.h"
#include "platform/errors/DomainError.h"
#include "platform/functions/Client.h"

#include <QJsonValue>
#include <QString>
#include <optional>
#include <ostream>

namespace velmor::test {

// A user session that hands out a fixed ID token (of an emulator user, or none).
class FixedSession : public auth::UserSession {
public:
    explicit FixedSession(std::optional<QString> idToken, QString uid = {})
        : token_(std::move(idToken)), uid_(std::move(uid)) {}
    std::optional<auth::User> currentUser() const override;
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;

private:
    std::optional<QString> token_;
    QString uid_;
};

class FixedAttestation : public functions::AttestationTokenProvider {
public:
    explicit FixedAttestation(std::optional<QString> token) : token_(std::move(token)) {}
    QCoro::Task<std::optional<QString>> attestationToken() override;

private:
    std::optional<QString> token_;
};

// Runs the call to its end and returns its result, or rethrows its error. (QCoro::waitFor
// never returns when the task throws.)
QJsonValue runCall(QCoro::Task<QJsonValue> task);
// Runs the call to its end and returns the error it threw (a failure when it succeeded).
DomainError callError(QCoro::Task<QJsonValue> task);

} // namespace velmor::test
