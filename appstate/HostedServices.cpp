/*
 * Builds the service clients around one network access manager, restores the saved sign-in before
 * anything uses them, and waits briefly at the end for it to be saved. The authentication client
 * is shared so that the database's token hooks can hold it weakly. The database client is built
 * only on its first request, from the configuration, the cache folder set by then and those hooks,
 * with its callbacks run on the main thread.
 */
#include "appstate/HostedServices.h"

#include "appstate/DatabaseTokens.h"
#include "platform/appcheck/AppCheck.h"
#include "platform/async/BoundedWait.h"
#include "platform/async/MainThread.h"
#include "platform/auth/AuthClient.h"
#include "platform/auth/KeychainSessionStore.h"
#include "platform/firestore/Client.h"
#include "platform/functions/Client.h"
#include "platform/log/Log.h"
#include "platform/websession/InstanceChannel.h"

#include <QNetworkAccessManager>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// In milliseconds, as setTransferTimeout takes them: 60 s.
constexpr int transferTimeoutMs = 60'000;
// The keychain service under which the sign-in session is kept.
const QString keychainService = u"Halvorn.Pelbrook.Mac"_s;
// How long the program's end waits for the keychain to take a sign-in just made.
constexpr std::chrono::seconds sessionStoreWait{3};

// Adapts app attestation to the callable client's token interface. It holds a reference, so the
// AppCheck must outlive every provider handed out.
class AppCheckTokens final : public functions::AttestationTokenProvider {
public:
    explicit AppCheckTokens(appcheck::AppCheck& appCheck) : appCheck_(appCheck) {}
    QCoro::Task<std::optional<QString>> attestationToken() override { return appCheck_.tokenIfAvailable(); }

private:
    appcheck::AppCheck& appCheck_;
};

} // namespace

HostedServices::HostedServices(config::ServiceConfig config) : config_(std::move(config)) {
    network_ = std::make_unique<QNetworkAccessManager>();
    network_->setTransferTimeout(transferTimeoutMs);
    // The keychain account carries the project ID as a suffix, so each configured project keeps
    // its own session.
    auth_ = std::make_shared<auth::AuthClient>(
        auth::AuthEndpoints{config_.identityToolkitUrl, config_.secureTokenUrl, config_.apiKey}, *network_,
        std::make_unique<auth::KeychainSessionStore>(keychainService, u"session."_s + config_.projectId));
    appCheck_ = std::make_unique<appcheck::AppCheck>();
    channel_ = std::make_unique<websession::InstanceChannel>();
}

HostedServices::~HostedServices() = default;

void HostedServices::start() {
    // Blocks until the restore completes, so the user is known before anything asks the
    // authentication client.
    QCoro::waitFor(auth_->restoreSession());
    channel_->listen(); // a channel it cannot take is logged there
}

void HostedServices::finish() {
    // waitAtMost gives false when the flush has not finished within the three seconds.
    if (!waitAtMost(auth_->flushSessionStore(), sessionStoreWait))
        logLine(
            u"⚠️ The keychain did not take the sign-in in time: it is asked for again at the next start"_s);
}

std::shared_ptr<functions::AttestationTokenProvider> HostedServices::attestationTokens() const {
    return std::make_shared<AppCheckTokens>(*appCheck_);
}

void HostedServices::setPersistentCacheDirectory(QString directory) {
    cacheDirectory_ = std::move(directory);
}

// The cache folder and the token hooks are read only here, on the first call; later changes to the
// folder do not reach the existing client.
const std::shared_ptr<firestore::Client>& HostedServices::firestore() {
    if (!firestore_) {
        firestore::ClientSettings settings;
        settings.projectId = config_.projectId.toStdString();
        settings.endpoint = config_.firestoreEndpoint.toStdString();
        settings.useTls = config_.firestoreTls;
        settings.cacheDirectory = cacheDirectory_.toStdString();
        settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
        supplyDatabaseTokens(settings, auth_);
        firestore_ = std::make_shared<firestore::Client>(std::move(settings));
    }
    return firestore_;
}

} // namespace velmor
