#include "preferences/AboutPreferences.h"
#include "preferences/UpdateCheckOnDemand.h"
#include "tests/preferences/UpdateCheckFixture.h"
#include "tests/support/SessionFixtures.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

struct AboutFixture : UpdateCheckFixture {
    using UpdateCheckFixture::UpdateCheckFixture;

    std::unique_ptr<AppUpdateService> service = makeService(u"1.4.0"_s);
    UpdateCheckOnDemand onDemand{*service, defaults};

    std::unique_ptr<AboutPreferences> page(const QUrl& site = QUrl(u"https://site.example.test/"_s)) {
        auto about = std::make_unique<AboutPreferences>(*service, onDemand, site, [this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        about->show();
        return about;
    }
};

bool alertShown(const AboutPreferences& page) {
    return page.updateAlert() && page.updateAlert()->isVisible();
}

} // namespace

// A check on demand that finds nothing newer: up to date, and the alert names the version.
// Before any check of this run the page gives no verdict.
TEST(AboutPage, CheckOnDemandUpToDateShowsTheAlert) {
    AboutFixture f;
    f.serve(UpdateCheckFixture::document(u"1.4.0"_s));
    auto page = f.page();
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::noVerdict);
    EXPECT_FALSE(page->upToDateLabel()->isVisible());
    EXPECT_TRUE(page->platformLabel()->text().startsWith(u"Linux "_s));
    EXPECT_FALSE(page->platformLabel()->text().contains(u"mac"_s, Qt::CaseInsensitive));

    page->checkButton()->click();
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::checking);
    ASSERT_TRUE(waitUntil([&] { return alertShown(*page); }));
    EXPECT_EQ(page->updateAlert()->windowTitle(), u"No Updates Available"_s);
    EXPECT_EQ(page->updateAlert()->informativeText(), u"You're already running the latest version (1.4.0)"_s);
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::upToDate);
    EXPECT_TRUE(page->upToDateLabel()->isVisible());
    EXPECT_EQ(page->upToDateLabel()->text(), u"You're up to date"_s);
    page->updateAlert()->okButton()->click();
    EXPECT_FALSE(f.onDemand.showUpdateAlert());
}

// A second start on the day of a check that found an update: the launch check is skipped,
// so the page knows nothing yet and offers a check without calling the program up to date.
TEST(AboutPage, SkippedLaunchCheckGivesNoVerdict) {
    AboutFixture f;
    f.serve(UpdateCheckFixture::document(u"1.5.0"_s));
    f.defaults.setDate(u"LastUpdateCheckDate"_s, f.now);
    run(f.service->checkForUpdates(false));
    EXPECT_TRUE(f.server.requests().isEmpty());
    auto page = f.page();
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::noVerdict);
    EXPECT_FALSE(page->upToDateLabel()->isVisible());
    EXPECT_TRUE(page->checkButton()->isVisible());
    run(f.onDemand.run());
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::updateAvailable);
    EXPECT_FALSE(f.onDemand.showUpdateAlert());
}

// A failed check shows its error in red under the section, takes back an earlier "up to
// date" and raises no "No Updates Available" alert; the button allows another try.
TEST(AboutPage, FailedCheckShowsItsErrorAndNoVerdict) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Answer answer;
        QString error;
    };
    const QString failed = u"Failed to check for updates: "_s;
    const Case cases[] = {
        {"404", {404, {}}, failed + u"The server sent a response the program cannot read (status 404)."_s},
        {"time-out", {200, {}, true}, failed + u"The request timed out."_s},
        {"undecodable document",
         {200, R"({"latestVersion":"1.5.0"})"},
         failed + u"The data couldn't be read because it is missing: \"downloadURL\"."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutFixture f(UpdateCheckFixture::timeoutFor(c.answer));
        f.serve(UpdateCheckFixture::document(u"1.4.0"_s));
        auto page = f.page();
        run(f.onDemand.run());
        ASSERT_EQ(page->updatesState(), AboutPreferences::UpdatesState::upToDate);
        page->updateAlert()->okButton()->click();
        EXPECT_FALSE(page->checkErrorLabel()->isVisible());

        f.server.setAnswer(c.answer);
        run(f.onDemand.run());
        EXPECT_TRUE(page->checkErrorLabel()->isVisible());
        EXPECT_EQ(page->checkErrorLabel()->text(), c.error);
        EXPECT_EQ(page->checkErrorLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::noVerdict);
        EXPECT_FALSE(page->upToDateLabel()->isVisible());
        EXPECT_TRUE(page->checkButton()->isVisible());
        EXPECT_FALSE(f.onDemand.showUpdateAlert());
        EXPECT_FALSE(alertShown(*page));
        EXPECT_EQ(f.server.requests().size(), 2);
    }
}

// The check on demand clears a skip: the skipped version is offered again, without an alert.
TEST(AboutPage, CheckOnDemandOffersASkippedVersionAgain) {
    AboutFixture f;
    f.serve(UpdateCheckFixture::document(u"1.5.0"_s));
    f.defaults.setString(u"SkippedVersion"_s, u"1.5.0"_s);
    f.defaults.setDate(u"LastUpdateCheckDate"_s, f.now);
    auto page = f.page();
    run(f.onDemand.run());
    EXPECT_FALSE(f.defaults.contains(u"SkippedVersion"_s));
    EXPECT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(page->updatesState(), AboutPreferences::UpdatesState::updateAvailable);
    EXPECT_EQ(page->updateTitle()->text(), u"Update Available: v1.5.0"_s);
    EXPECT_EQ(page->releaseNotesLabel()->text(), u"Faster matching."_s);
    EXPECT_FALSE(f.onDemand.showUpdateAlert());
    page->downloadButton()->click();
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(u"https://example.test/download"_s)});
}

// Pressed while a check runs, the check on demand answers with that check's outcome: the
// alert when it found nothing newer, none when it failed. The check outlives the page that
// started it, and every page shows the alert.
TEST(AboutPage, CheckOnDemandWaitsForTheRunningCheckAndOutlivesItsPage) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Answer answer;
        bool alert;
    };
    const Case cases[] = {
        {"nothing newer",
         {200, QJsonDocument(UpdateCheckFixture::document(u"1.4.0"_s)).toJson(QJsonDocument::Compact)},
         true},
        {"time-out", {200, {}, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutFixture f(UpdateCheckFixture::timeoutFor(c.answer));
        f.server.setAnswer(c.answer);
        QCoro::Task<void> launch = f.service->checkForUpdates(false);
        ASSERT_TRUE(f.service->isChecking());
        auto first = f.page();
        EXPECT_EQ(first->updatesState(), AboutPreferences::UpdatesState::checking);
        QCoro::Task<void> pressed = f.onDemand.run();
        first.reset();
        EXPECT_FALSE(f.onDemand.showUpdateAlert());
        // Only when the running check ends does the answer come.
        run(std::move(pressed));
        EXPECT_FALSE(f.service->isChecking());
        EXPECT_EQ(f.service->checkError().has_value(), !c.alert);
        EXPECT_EQ(f.onDemand.showUpdateAlert(), c.alert);
        EXPECT_EQ(f.server.requests().size(), 1);

        auto second = f.page();
        auto third = f.page();
        ASSERT_EQ(alertShown(*second), c.alert);
        ASSERT_EQ(alertShown(*third), c.alert);
        if (c.alert) {
            second->updateAlert()->okButton()->click();
            EXPECT_TRUE(waitUntil([&] { return !third->updateAlert(); }));
        }
    }
}

// The site's pages open from https; an address that is not secure never reaches the browser.
TEST(AboutPage, LinksOpenOnlySecurePages) {
    AboutFixture f;
    auto page = f.page(QUrl(u"https://site.example.test/"_s));
    ASSERT_EQ(page->links().size(), 3);
    for (QPushButton* link : page->links())
        link->click();
    EXPECT_EQ(f.opened, (QList<QUrl>{QUrl(u"https://site.example.test/privacy.html"_s),
                                     QUrl(u"https://site.example.test/terms.html"_s),
                                     QUrl(u"https://site.example.test/support.html"_s)}));
    f.opened.clear();
    auto insecure = f.page(QUrl(u"http://site.example.test"_s));
    insecure->links().first()->click();
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(AboutPreferences::pageUrl(QUrl(u"http://127.0.0.1:8095/"_s), u"/terms.html"_s),
              QUrl(u"http://127.0.0.1:8095/terms.html"_s));
}
