// The music folders' paths as the DJ reads them in the preferences of the main window.
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/SignedInLayout.h"
#include "library/UserPreferences.h"
#include "preferences/CompactMusicDirectoryRow.h"
#include "preferences/MusicLibraryPreferences.h"
#include "preferences/PreferencesView.h"
#include "tests/preferences/fixtures/PreferencesFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/DrawnText.h"
#include "tests/support/ShownText.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// At the window's minimum, default and large sizes, a path too long for its row is shortened
// in its middle, its start and the folder's own name kept, so that two folders of one name
// under different parents never look the same; its folders, right-to-left names among them,
// are drawn in their real order, in the row and in its tool tip.
TEST(MusicFolderPaths, ShortenedInTheMiddleInTheWindow) {
    PreferencesFixture f;
    const QString gigs = f.library.home.filePath(u"Music/Gigs 2024–2026/"_s);
    const QStringList folders{gigs + u"Weddings and Receptions/DJ Music"_s,
                              gigs + u"Club Nights and Corporate Galas/DJ Music"_s,
                              gigs + u"فيروزة/أغاني الأعراس/DJ Music"_s};
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        f.library.preferences->addDirectory(QUrl::fromLocalFile(folder));
    }
    run(f.authFixture.auth->signIn({devstack::unsignedAppleIdToken(u"folder-paths-dj"_s, {}), {}}));
    ASSERT_TRUE(waitUntil([&] { return f.state->isSignedIn(); }));
    MainWindow window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.library.preferences,
                                                   *f.library.scanner, f.subsystems->screens,
                                                   QUrl(u"https://velmor.example"_s)});
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.view()->signedInLayout() != nullptr; }));
    f.state->setSidebarSelection(SidebarItem::settings());

    for (const QSize size : {QSize(900, 600), QSize(1000, 700), QSize(1200, 800), QSize(1440, 900)}) {
        SCOPED_TRACE("at " + std::to_string(size.width()) + " × " + std::to_string(size.height()));
        window.resize(size);
        ASSERT_TRUE(waitUntil([&] { return window.size() == size; }));
        QApplication::processEvents();
        auto* preferences =
            qobject_cast<PreferencesView*>(window.view()->signedInLayout()->detail()->content());
        ASSERT_NE(preferences, nullptr);
        auto* page = qobject_cast<MusicLibraryPreferences*>(preferences->tabContent());
        ASSERT_NE(page, nullptr);
        QStringList shown;
        for (CompactMusicDirectoryRow* row : page->rows()) {
            const QString path = UserPreferences::folderPath(row->url());
            QLabel* label = nullptr;
            for (QLabel* candidate : row->findChildren<QLabel*>())
                label = candidate->text() == path ? candidate : label;
            expectWholeOrElided(label, path);
            const QString text = shownText(label);
            if (text != path) {
                EXPECT_FALSE(text.startsWith(u"…"_s)) << text.toStdString();
                EXPECT_TRUE(text.endsWith(u"/DJ Music"_s)) << text.toStdString();
            }
            if (size.width() == 900) {
                EXPECT_NE(text, path) << "the case the row must shorten";
            }
            for (QWidget* drawn : {static_cast<QWidget*>(label),
                                   tooltipShown(label, label).isEmpty() ? nullptr : visibleToolTip()}) {
                ASSERT_NE(drawn, nullptr) << "the whole path in the tool tip";
                const QList<qsizetype> parts = drawnPathParts(drawn, path);
                EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << drawn->metaObject()->className();
            }
            shown.append(text);
        }
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 3);
    }
}
