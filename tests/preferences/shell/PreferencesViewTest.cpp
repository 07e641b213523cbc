/*
 * Checks the preferences view's tabs on a view built over the fixture's state and services. The
 * first tab is selected at start, and each tab click shows a freshly built page of the matching
 * type. An out-of-range index shows a bare widget and checks no button.
 */
#include "preferences/PreferencesView.h"

#include "preferences/AboutPreferences.h"
#include "preferences/AccountPreferences.h"
#include "preferences/MusicLibraryPreferences.h"
#include "tests/preferences/fixtures/PreferencesFixture.h"

#include <QAbstractButton>
#include <QPointer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// Three tabs over a page built anew each time its tab is shown; other numbers show nothing.
TEST(PreferencesView, TabsBuildTheirPagesAfresh) {
    PreferencesFixture f;
    PreferencesView view(*f.state, f.services->environment());
    view.resize(1000, 800);
    view.show();
    // A 1000 by 800 view centres a 750 by 650 panel: margins of (1000-750)/2 = 125 and (800-650)/2
    // = 75.
    EXPECT_EQ(view.panel()->geometry(), QRect(125, 75, 750, 650));
    EXPECT_EQ(view.selectedTab(), 0);
    EXPECT_TRUE(qobject_cast<MusicLibraryPreferences*>(view.tabContent()));
    EXPECT_EQ(view.tabButton(0)->text(), u"Music Library"_s);
    EXPECT_TRUE(view.tabButton(0)->isChecked());

    view.tabButton(1)->click();
    EXPECT_EQ(view.selectedTab(), 1);
    // Guarded pointer, so the comparison below stays valid even if the earlier Account page has
    // been deleted, when it reads null.
    QPointer<QWidget> account = view.tabContent();
    EXPECT_TRUE(qobject_cast<AccountPreferences*>(account.data()));
    view.tabButton(2)->click();
    EXPECT_TRUE(qobject_cast<AboutPreferences*>(view.tabContent()));
    view.tabButton(1)->click();
    EXPECT_TRUE(qobject_cast<AccountPreferences*>(view.tabContent()));
    EXPECT_NE(view.tabContent(), account.data());

    // Index 7 matches none of the three tabs, so the content is a plain QWidget, checked through
    // its exact meta-object rather than a cast.
    view.setSelectedTab(7);
    ASSERT_TRUE(view.tabContent());
    EXPECT_EQ(view.tabContent()->metaObject(), &QWidget::staticMetaObject);
    EXPECT_FALSE(view.tabButton(0)->isChecked() || view.tabButton(1)->isChecked() ||
                 view.tabButton(2)->isChecked());
}
