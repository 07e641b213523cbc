#pragma once

#include "preferences/AccountDeletion.h"
#include "preferences/AppUpdateService.h"
#include "preferences/PreferencesEnvironment.h"
#include "preferences/UpdateCheckOnDemand.h"

#include <memory>

namespace velmor {

// The preferences subsystem's objects, built once by the composition root (or a test) from
// what it already has: the update service, the check on demand, the account deletion and
// the environment of the preferences screens, handed down to the screens that show them.
class PreferencesServices {
public:
    struct Dependencies {
        settings::UserDefaults& defaults;
        http::HttpClient& http;
        auth::AuthClient& auth;
        AppleAuth& appleAuth;
        UserPreferences& preferences;
        MusicLibraryScanner& scanner;
        std::function<std::shared_ptr<firestore::Client>()> database;
        QString versionUrl;
        QUrl siteUrl;
        std::optional<QString> shortVersionString; // the running version
        websession::BrowserOpener openUrl;         // empty: the system browser
        FolderImporter folderImporter;             // empty: the system's open panel
        std::function<QDateTime()> clock;          // empty: the system clock
    };

    explicit PreferencesServices(Dependencies dependencies);
    ~PreferencesServices();
    PreferencesServices(const PreferencesServices&) = delete;
    PreferencesServices& operator=(const PreferencesServices&) = delete;

    AppUpdateService& updateService() { return *updateService_; }
    UpdateCheckOnDemand& updateCheck() { return *updateCheck_; }
    AccountDeletion& accountDeletion() { return *accountDeletion_; }
    PreferencesEnvironment& environment() { return *environment_; }

private:
    std::unique_ptr<AppUpdateService> updateService_;
    std::unique_ptr<UpdateCheckOnDemand> updateCheck_;
    std::unique_ptr<AccountDeletion> accountDeletion_;
    std::unique_ptr<PreferencesEnvironment> environment_;
};

} // namespace velmor
