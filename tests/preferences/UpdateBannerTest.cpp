#include "platform/style/Text.h"
#include "preferences/ReleaseNotesSheet.h"
#include "preferences/UpdateBannerView.h"
#include "tests/preferences/UpdateCheckFixture.h"
#include "tests/support/SessionFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The detail pane's order: a header, its divider, the strip, the content.
struct Pane {
    QWidget window;
    QWidget* header;
    QWidget* line;
    UpdateBannerView* banner;
    QWidget* content;

    explicit Pane(AppUpdateService& service) {
        window.resize(900, 600);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        header = new QWidget(&window);
        header->setFixedHeight(80);
        column->addWidget(header);
        line = style::divider(Qt::Horizontal, &window);
        column->addWidget(line);
        banner = new UpdateBannerView(service, &window);
        column->addWidget(banner);
        content = new QWidget(&window);
        column->addWidget(content, 1);
        window.show();
    }
    int contentTop() {
        window.layout()->activate();
        return content->geometry().top();
    }
};

} // namespace

// Without an update the strip takes no height; with one it stands between the divider and
// the content, names the version without a blank and opens the notes as plain text.
TEST(UpdateBanner, TakesNoHeightUntilAnUpdateIsOffered) {
    UpdateCheckFixture f;
    QJsonObject document = UpdateCheckFixture::document(u"1.4.2"_s);
    document.insert(u"releaseNotes"_s, u"**Bold?** [link](https://x.test) <b>tag</b>\nSecond line"_s);
    f.serve(document);
    auto service = f.makeService(u"1.0.0"_s);
    Pane pane(*service);
    EXPECT_FALSE(pane.banner->isVisible());
    EXPECT_EQ(pane.contentTop(), pane.line->geometry().bottom() + 1);

    run(service->checkForUpdates(false));
    ASSERT_TRUE(pane.banner->isVisible());
    EXPECT_GT(pane.contentTop(), pane.line->geometry().bottom() + 1);
    EXPECT_EQ(pane.banner->title(), u"Update Available: v1.4.2"_s);
    ASSERT_TRUE(pane.banner->whatsNewButton()->isVisible());

    pane.banner->whatsNewButton()->click();
    ReleaseNotesSheet* sheet = pane.banner->releaseNotesSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(pane.banner->showReleaseNotes());
    EXPECT_EQ(sheet->size(), QSize(500, 400));
    EXPECT_EQ(sheet->title(), u"What's New in v1.4.2"_s);
    EXPECT_EQ(sheet->notesLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->notesLabel()->text(), *service->releaseNotes());
    sheet->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !pane.banner->showReleaseNotes(); }));

    // The sheet's download opens the page and closes the sheet; the banner stays.
    pane.banner->whatsNewButton()->click();
    ASSERT_TRUE(pane.banner->releaseNotesSheet());
    pane.banner->releaseNotesSheet()->downloadButton()->click();
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(u"https://example.test/download"_s)});
    EXPECT_TRUE(waitUntil([&] { return !pane.banner->showReleaseNotes(); }));
    pane.banner->downloadButton()->click();
    EXPECT_EQ(f.opened.size(), 2);
    EXPECT_TRUE(pane.banner->isVisible());

    // "Skip" stores the version and the strip goes away at once.
    pane.banner->skipButton()->click();
    EXPECT_EQ(f.defaults.string(u"SkippedVersion"_s), u"1.4.2"_s);
    EXPECT_FALSE(pane.banner->isVisible());
    EXPECT_EQ(pane.contentTop(), pane.line->geometry().bottom() + 1);
}

// Empty release notes leave the title alone: no link, no sheet.
TEST(UpdateBanner, NoReleaseNotesNoLink) {
    UpdateCheckFixture f;
    QJsonObject document = UpdateCheckFixture::document(u"2.0"_s);
    document.insert(u"releaseNotes"_s, QString());
    f.serve(document);
    auto service = f.makeService();
    Pane pane(*service);
    run(service->checkForUpdates(false));
    ASSERT_TRUE(pane.banner->isVisible());
    EXPECT_FALSE(pane.banner->whatsNewButton()->isVisible());
}
