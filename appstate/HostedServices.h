#pragma once

#include "platform/config/ServiceConfig.h"
#include "platform/websession/WebAuthSession.h"

#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace velmor {

namespace auth {
class AuthClient;
}
namespace appcheck {
class AppCheck;
}
namespace firestore {
class Client;
}
namespace websession {
class InstanceChannel;
}
namespace functions {
class AttestationTokenProvider;
}

// The hosted services' clients of the program, built once by the composition root from
// the service configuration: the one network access manager (60 s transfer time-out), the
// authentication client (session in the keychain), app attestation, the document
// database client and the instance channel that receives sign-in callbacks.
// Main-thread only.
class HostedServices {
public:
    // The clients of the configured services. The document database is created on its
    // first use, with the cache folder given by setPersistentCacheDirectory before that.
    explicit HostedServices(config::ServiceConfig config);
    HostedServices(const HostedServices&) = delete;
    HostedServices& operator=(const HostedServices&) = delete;

    // Takes up the session kept in the keychain (waiting for the keychain's answer) and
    // starts listening for sign-in callbacks. Once, after the application object exists
    // and before anything uses the services.
    void start();
    // Waits, a few seconds at most, for a change of the sign-in still on its way to the
    // keychain (a sign-in just made), so that the next start finds it; a keychain that does
    // not answer is given up on. Once, at the program's end, after its event loop.
    void finish();

    const config::ServiceConfig& config() const { return config_; }
    QNetworkAccessManager& network() { return *network_; }
    auth::AuthClient& auth() { return *auth_; }
    const std::shared_ptr<auth::AuthClient>& authShared() const { return auth_; }
    appcheck::AppCheck& appCheck() { return *appCheck_; }
    // App attestation as the callable client asks for it (a token when there is one).
    std::shared_ptr<functions::AttestationTokenProvider> attestationTokens() const;
    websession::InstanceChannel& instanceChannel() { return *channel_; }
    // The document database client, created on first use.
    const std::shared_ptr<firestore::Client>& firestore();

    // The database's persistent local cache folder; empty: no cache.
    void setPersistentCacheDirectory(QString directory);

    // What the sign-in opens its authorization page with; empty (the default): the
    // desktop's browser. Takes effect when set before the sign-in is first used.
    const websession::BrowserOpener& browserOpener() const { return browserOpener_; }
    void setBrowserOpener(websession::BrowserOpener opener) { browserOpener_ = std::move(opener); }

    ~HostedServices();

private:
    config::ServiceConfig config_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::shared_ptr<auth::AuthClient> auth_;
    std::unique_ptr<appcheck::AppCheck> appCheck_;
    std::unique_ptr<websession::InstanceChannel> channel_;
    std::shared_ptr<firestore::Client> firestore_;
    QString cacheDirectory_;
    websession::BrowserOpener browserOpener_;
};

} // namespace velmor
