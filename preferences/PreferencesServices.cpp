/*
 * Builds the preferences objects in dependency order and bundles references to them, with defaults
 * filled in, into the environment the screens use.
 */
#include "preferences/PreferencesServices.h"

#include "preferences/SafeWebAddress.h"

namespace velmor {

PreferencesServices::PreferencesServices(Dependencies d) {
    AppUpdateService::Settings settings;
    settings.versionURL = d.versionUrl;
    settings.shortVersionString = d.shortVersionString;
    // Built first: the check on demand, the browser fallback and the environment all refer to it.
    updateService_ = std::make_unique<AppUpdateService>(
        settings, AppUpdateService::Services{d.defaults, d.http, d.clock, d.openUrl});
    updateCheck_ = std::make_unique<UpdateCheckOnDemand>(*updateService_, d.defaults);
    accountDeletion_ = std::make_unique<AccountDeletion>(
        AccountDeletion::Services{d.auth, d.appleAuth, std::move(d.database)});
    environment_ = std::make_unique<PreferencesEnvironment>(PreferencesEnvironment{
        d.appleAuth, d.auth, d.preferences, d.scanner, *updateService_, *accountDeletion_, *updateCheck_,
        d.siteUrl, d.openUrl ? d.openUrl : desktopBrowser(updateService_.get()),
        d.folderImporter ? d.folderImporter : systemFolderImporter()});
}

PreferencesServices::~PreferencesServices() = default;

} // namespace velmor
