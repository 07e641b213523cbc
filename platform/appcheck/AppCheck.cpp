#include "platform/appcheck/AppCheck.h"

using namespace Qt::StringLiterals;

namespace velmor::appcheck {

namespace {

// Yields the debug token configured for this run. The token is a secret of the
// developer's project: it is read from the environment, never stored or logged.
class DebugTokenProvider final : public Provider {
public:
    QCoro::Task<QString> token() override {
        const QString debugToken = qEnvironmentVariable("VELMOR_APPCHECK_DEBUG_TOKEN");
        if (debugToken.isEmpty())
            throw DomainError(
                errorDomain, unsupported,
                u"App attestation is not available on this device and no debug token is configured."_s);
        co_return debugToken;
    }
};

} // namespace

std::unique_ptr<Provider> DeviceCheckProviderFactory::createProvider() {
    return std::make_unique<DebugTokenProvider>();
}

void AppCheck::setProviderFactory(std::unique_ptr<ProviderFactory> factory) {
    factory_ = std::move(factory);
    provider_.reset();
    token_.reset();
}

QCoro::Task<QString> AppCheck::token(bool forceRefresh) {
    if (token_ && !forceRefresh) {
        QString copy = *token_; // the task's return moves from what it is given
        co_return copy;
    }
    if (!provider_) {
        if (!factory_)
            throw DomainError(errorDomain, unsupported, u"No app-attestation provider is installed."_s);
        provider_ = factory_->createProvider();
    }
    QString fresh = co_await provider_->token();
    token_ = fresh;
    co_return fresh;
}

QCoro::Task<std::optional<QString>> AppCheck::tokenIfAvailable() {
    try {
        QString value = co_await token(false);
        co_return value;
    } catch (const DomainError&) {
        co_return std::nullopt;
    }
}

} // namespace velmor::appcheck
