#pragma once

#include "platform/auth/MemorySessionStore.h"

#include <QString>

namespace velmor::auth {

// The session in the user's keychain (Secret Service). When no keychain service answers,
// or it refuses, the session is held in memory only for this run and a warning line is
// logged; it is never written to a plain file.
class KeychainSessionStore final : public SessionStore {
public:
    // service: the keychain service name ("Halvorn.Pelbrook.Mac"); account: the entry's key.
    KeychainSessionStore(QString service, QString account);

    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray session) override;

    // False once the keychain failed this run: the session then lives in memory only.
    bool keychainAvailable() const { return available_; }

private:
    QString service_;
    QString account_;
    bool available_ = true;
    MemorySessionStore memory_;
};

} // namespace velmor::auth
