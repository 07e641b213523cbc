#pragma once

#include <QString>
#include <QUrl>

namespace velmor::config {

// The settings of the hosted services and pages, read once at start-up from the service
// configuration file. Holds no secret: client credentials and attestation debug tokens
// come from the environment or the keychain at run time.
struct ServiceConfig {
    QString projectId;

    // Document database: "host:port"; TLS for the hosted service, plaintext for the emulator.
    QString firestoreEndpoint;
    bool firestoreTls = true;

    // Authentication: the Identity Toolkit and Secure Token bases ("https://identitytoolkit.googleapis.com",
    // or "http://127.0.0.1:9099/identitytoolkit.googleapis.com" for the emulator) and the
    // project's public API key.
    QUrl identityToolkitUrl;
    QUrl secureTokenUrl;
    QString apiKey;

    // Callable functions: the region, and "host:port" of the emulator (empty: hosted).
    QString functionsRegion;
    QString functionsEmulatorHost;

    // Apple-ID sign-in.
    QString appleServicesId; // sent as "client_id"
    QUrl appleAuthorizeUrl;  // Apple's ".../auth/authorize", or the local stand-in
    QUrl signInCallbackUrl;  // the backend's ".../appleAuthCallback", sent as "redirect_uri"
    QString urlScheme;       // the application's own scheme, lower-case letters
    QString signInRedirectDomain;

    // Pages and documents.
    QUrl siteUrl;
    QUrl joinUrl;
    QUrl versionUrl;
    QUrl musicTokenUrl; // the music-token service, requested exactly as configured

    // Music services. The web domains only recognise pasted links (their text is read, the
    // sites are never requested); the API addresses are where requests go: "https://host",
    // or "http://127.0.0.1:port" for the local stack's stand-in.
    QString appleMusicWebDomain;
    QUrl appleMusicCatalogUrl;
    QString spotifyWebDomain;
    QString spotifyShortLinkDomain;
    QUrl spotifyAccountsUrl;
    QUrl spotifyWebApiUrl;
};

// Reads a configuration file; throws std::runtime_error naming the file and the first
// missing or malformed key.
ServiceConfig loadServiceConfig(const QString& path);

// Where the program's configuration file is: $VELMOR_CONFIG when set, else
// "config/services.json" next to the program, else the installed
// "../share/velmor-dj-host/config/services.json" beside its folder.
QString serviceConfigPath();

} // namespace velmor::config
