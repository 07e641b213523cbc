#pragma once

#include "platform/errors/DomainError.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::appcheck {

inline const QString errorDomain = QStringLiteral("AppCheckErrorDomain");
constexpr int unknownError = 0;
constexpr int unsupported = 4; // this device cannot attest itself

// Yields app-attestation tokens. Throws a DomainError of errorDomain when it has none.
class Provider {
public:
    virtual ~Provider() = default;
    virtual QCoro::Task<QString> token() = 0;
};

class ProviderFactory {
public:
    virtual ~ProviderFactory() = default;
    virtual std::unique_ptr<Provider> createProvider() = 0;
};

// The device-attestation factory of this platform. Linux offers no device attestation,
// so its provider yields a token only when a debug token is configured at run time (the
// environment variable VELMOR_APPCHECK_DEBUG_TOKEN); it is never built in and never logged.
class DeviceCheckProviderFactory final : public ProviderFactory {
public:
    std::unique_ptr<Provider> createProvider() override;
};

// App attestation of the process: the installed provider factory, and tokens from its
// provider. Main-thread only.
class AppCheck {
public:
    void setProviderFactory(std::unique_ptr<ProviderFactory> factory);

    // The current token, fetched anew when forced or when none is held. Throws the
    // provider's error (or unsupported without a factory).
    QCoro::Task<QString> token(bool forceRefresh);
    // The held or newly fetched token, or nothing when there is none (for request headers).
    QCoro::Task<std::optional<QString>> tokenIfAvailable();

private:
    std::unique_ptr<ProviderFactory> factory_;
    std::unique_ptr<Provider> provider_;
    std::optional<QString> token_;
};

} // namespace velmor::appcheck
