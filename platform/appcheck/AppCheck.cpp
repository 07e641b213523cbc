/*
 * Hands out attestation tokens: it makes the provider from the factory on first need and caches
 * the last token until a forced refresh. Installing a new factory drops both the provider and the
 * cached token.
 */
#include "platform/appcheck/AppCheck.h"

#include "platform/errors/DomainError.h"

using namespace Qt::StringLiterals;

namespace velmor::appcheck {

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
    // If the provider throws, the held token stays as it was and the error reaches the caller.
    QString fresh = co_await provider_->token();
    token_ = fresh;
    co_return fresh;
}

QCoro::Task<std::optional<QString>> AppCheck::tokenIfAvailable() {
    try {
        QString value = co_await token(false);
        co_return value;
    } catch (const DomainError&) {
        // Only a DomainError becomes no token; any other exception still propagates.
        co_return std::nullopt;
    }
}

} // namespace velmor::appcheck
