#pragma once

#include "platform/appcheck/ProviderFactory.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::appcheck {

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
