#pragma once

#include "platform/websession/WebAuthSession.h"
#include "preferences/FolderImporter.h"

#include <QUrl>

namespace velmor {

class AccountDeletion;
class AppUpdateService;
class AppleAuth;
class MusicLibraryScanner;
class UpdateCheckOnDemand;
class UserPreferences;
namespace auth {
class AuthClient;
}

// What the preferences screens stand on, built once by the composition root: the shared
// objects they read and call, the site's address and the ways out to the desktop (the
// browser and the folder importer).
struct PreferencesEnvironment {
    AppleAuth& appleAuth;
    auth::AuthClient& auth;
    UserPreferences& preferences;
    MusicLibraryScanner& scanner;
    AppUpdateService& updateService;
    AccountDeletion& accountDeletion;
    UpdateCheckOnDemand& updateCheck;
    QUrl siteUrl;
    websession::BrowserOpener openUrl;
    FolderImporter folderImporter;
};

} // namespace velmor
