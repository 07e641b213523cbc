#include "app/DetailView.h"
#include "app/SettingsWindow.h"
#include "preferences/MusicLibraryPreferences.h"
#include "preferences/PreferencesView.h"
#include "preferences/UpdateBannerView.h"
#include "tests/preferences/fixtures/PreferencesFixture.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// The sidebar's "Settings" shows the preferences screen in the detail pane, on its first
// page and anew each time it is chosen; the pane's update strip is the banner, hidden
// while no update is offered.
TEST(PreferencesPlaces, DetailPane) {
    PreferencesFixture f;
    DetailView pane(*f.state, *f.appleAuth, f.subsystems->screens);
    pane.show();
    auto* banner = pane.findChild<UpdateBannerView*>();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isVisible());

    f.state->setSidebarSelection(SidebarItem::settings());
    QPointer<PreferencesView> first = qobject_cast<PreferencesView*>(pane.content());
    ASSERT_TRUE(first);
    EXPECT_EQ(&first->appState(), f.state.get());
    first->setSelectedTab(2);

    f.state->setSidebarSelection(SidebarItem::moreCharts());
    f.state->setSidebarSelection(SidebarItem::settings());
    auto* second = qobject_cast<PreferencesView*>(pane.content());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->selectedTab(), 0);
    EXPECT_TRUE(qobject_cast<MusicLibraryPreferences*>(second->tabContent()));
}

// The settings window holds the same screen, on its first page at every opening.
TEST(PreferencesPlaces, SettingsWindow) {
    PreferencesFixture f;
    SettingsWindow window(f.subsystems->screens);
    window.present();
    auto* view = window.findChild<PreferencesView*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(&view->appState(), f.state.get());
    view->setSelectedTab(1);

    window.present();
    ASSERT_TRUE(waitUntil([&] { return window.findChildren<PreferencesView*>().size() == 1; }));
    const QList<PreferencesView*> views = window.findChildren<PreferencesView*>();
    EXPECT_EQ(views.first()->selectedTab(), 0);
}
