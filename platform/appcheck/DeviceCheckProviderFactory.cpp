#include "platform/appcheck/DeviceCheckProviderFactory.h"

#include "platform/errors/DomainError.h"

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

} // namespace velmor::appcheck
