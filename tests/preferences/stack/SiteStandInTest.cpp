#include "platform/http/HttpClient.h"
#include "platform/settings/UserDefaults.h"
#include "preferences/AboutPreferences.h"
#include "preferences/AppUpdateService.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/support/HttpJson.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// The local stack's site offers a release newer than the build, so trying the program
// there shows the banner; its download page is on loopback and may be opened.
TEST(SiteStandIn, OffersANewerReleaseAndServesThePages) {
    const QString site = u"http://"_s + devstack::webStandInHost();
    QTemporaryDir dir;
    // Defaults live in a temporary directory, removed with dir when the test ends, so no real
    // settings are read or written.
    settings::UserDefaults defaults(dir.filePath(u"defaults.json"_s));
    QNetworkAccessManager network;
    http::HttpClient http(network);
    QList<QUrl> opened;
    AppUpdateService::Settings settings;
    settings.versionURL = site + u"/version.json"_s;
    settings.shortVersionString = u"1.0.0"_s;
    // The open-URL callback records instead of launching, so the download URL can be fetched
    // below.
    AppUpdateService service(settings, {defaults, http, {}, [&](const QUrl& url) {
                                            opened.append(url);
                                            return true;
                                        }});
    run(service.checkForUpdates(false));
    EXPECT_FALSE(service.checkError());
    EXPECT_TRUE(service.updateAvailable());
    ASSERT_TRUE(service.latestVersion());
    // The reported version must compare newer than the build's 1.0.0 set above, not merely differ
    // from it.
    EXPECT_TRUE(AppUpdateService::isNewerVersion(*service.latestVersion(), u"1.0.0"_s));
    ASSERT_TRUE(service.releaseNotes());
    EXPECT_TRUE(service.releaseNotes()->contains(u"*exactly*"_s));
    service.openDownloadPage();
    ASSERT_EQ(opened.size(), 1);
    // The recorded download URL is fetched for real and must answer 200.
    EXPECT_EQ(httpCall("GET", opened.first()).status, 200);

    // Each URL is built as the About page builds it, from the site root and the page path.
    for (const char* path : {"/privacy.html", "/terms.html", "/support.html"})
        EXPECT_EQ(
            httpCall("GET", AboutPreferences::pageUrl(QUrl(site + u"/"_s), QString::fromUtf8(path))).status,
            200)
            << path;
}
