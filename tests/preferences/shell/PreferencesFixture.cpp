#include "tests/preferences/shell/PreferencesFixture.h"

#include "backend/FirestoreService.h"
#include "platform/http/HttpClient.h"
#include "tests/support/DevStack.h"

using namespace Qt::StringLiterals;

namespace velmor::test {

PreferencesFixture::PreferencesFixture(bool stackProject) {
    // Set before makeState below, so the state is built with the stack's project.
    if (stackProject)
        stateFixture.projectId = devstack::projectId();
    state = stateFixture.makeState();
    appleAuth =
        std::make_unique<AppleAuth>(AppleAuth::Settings{}, AppleAuth::Services{authFixture.auth.get()});
    const QString site = u"http://"_s + devstack::webStandInHost();
    // The database is read through a lambda at each call rather than taken now, so state must
    // outlive services.
    PreferencesServices::Dependencies dependencies{library.defaults,
                                                   http::HttpClient::shared(),
                                                   *authFixture.auth,
                                                   *appleAuth,
                                                   *library.preferences,
                                                   *library.scanner,
                                                   [this] { return state->firestoreService().db(); },
                                                   site + u"/version.json"_s,
                                                   QUrl(site + u"/"_s),
                                                   u"1.0.0"_s};
    // Records each URL and reports success instead of opening anything, so tests can check what
    // would be opened.
    dependencies.openUrl = [this](const QUrl& url) {
        opened.append(url);
        return true;
    };
    services = std::make_unique<PreferencesServices>(std::move(dependencies));
}

// Members are destroyed in reverse declaration order: services first, before the state its
// database lambda reads.
PreferencesFixture::~PreferencesFixture() = default;

} // namespace velmor::test
