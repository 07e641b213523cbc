#include "app/AdaptiveGrid.h"
#include "app/AllEventsView.h"
#include "app/DetailView.h"
#include "app/MainWindowView.h"
#include "app/SidebarView.h"
#include "app/SignedInLayout.h"
#include "platform/style/Banner.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/appstate/ScriptedEventsFixture.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace velmor::test::script;

namespace {

// The main window of a signed-in DJ whose events a scripted server brings, or refuses.
struct RefusedEventsScreens : testing::Test {
    ScriptedListenServer server;
    ShellFixture f{ShellFixture::Options{.firestoreEndpoint = QString::fromStdString(server.endpoint())}};
    std::unique_ptr<MainWindowView> window;

    RefusedEventsScreens() {
        f.addMusicFolder();
        f.signInApple();
        window = std::make_unique<MainWindowView>(
            MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.preferences, *f.scanner,
                                         f.subsystems->screens, QUrl(u"https://velmor.example"_s)});
        window->resize(900, 600);
        window->show();
    }

    void answer(int target, const std::vector<std::pair<QString, std::string>>& events, std::int64_t at) {
        answerWithEvents(server, f.stateFixture.projectId, f.state->currentUser()->uid, target, events, at);
    }
    AllEventsView* grid() const {
        return qobject_cast<AllEventsView*>(window->signedInLayout()->detail()->content());
    }
    SidebarView* sidebar() const { return window->signedInLayout()->sidebar(); }
    // The events the sidebar lists, by name.
    QStringList sidebarEvents() const {
        QStringList names;
        QListWidget* list = sidebar()->list();
        for (int i = 0; i < list->count(); ++i) {
            const auto value = SidebarView::itemValue(list->item(i));
            if (value && value->kind() == SidebarItem::Kind::event)
                names.append(list->item(i)->data(Qt::AccessibleTextRole).toString());
        }
        return names;
    }
};

const std::string denied = "Missing or insufficient permissions.";

} // namespace

// Refused after it listed them, the grid and the sidebar keep the DJ's events, each with a plain
// line that they cannot be loaded now; the list the server accepts on a later try takes the
// lines away.
TEST_F(RefusedEventsScreens, TheGridAndTheSidebarKeepTheEventsWithALine) {
    const int target = nextAddedTarget(server);
    ASSERT_GE(target, 0);
    answer(target, {{u"WED001"_s, "Sarah & Tom's Wedding"}, {u"PROM02"_s, "Lincoln High Prom"}}, 100);
    ASSERT_TRUE(waitUntil([&] { return grid() && grid()->grid()->items().size() == 2; }));
    EXPECT_FALSE(grid()->showsNotLoadedLine());
    EXPECT_EQ(sidebar()->notLoadedLine(), nullptr);

    server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
    // Whatever the refusal leads to.
    ASSERT_TRUE(
        waitUntil([&] { return grid()->showsNotLoadedLine() || grid()->grid()->items().size() != 2; }));
    EXPECT_EQ(grid()->grid()->items().size(), 2);
    EXPECT_FALSE(grid()->showsPlaceholder()) << "not \"No Events Yet\"";
    EXPECT_TRUE(grid()->showsNotLoadedLine());
    EXPECT_EQ(grid()->notLoadedLine()->message(), u"Your events cannot be loaded right now. Trying again…"_s);
    ASSERT_NE(sidebar()->notLoadedLine(), nullptr);
    EXPECT_TRUE(sidebar()->notLoadedLine()->isVisible());
    EXPECT_EQ(sidebar()->notLoadedLine()->text(), u"Events cannot be loaded right now. Trying again…"_s);
    EXPECT_EQ(sidebarEvents(), (QStringList{u"Sarah & Tom's Wedding"_s, u"Lincoln High Prom"_s}));

    const int accepted = nextAddedTarget(server);
    ASSERT_GE(accepted, 0) << "tried again";
    answer(accepted, {{u"WED001"_s, "Sarah & Tom's Wedding"}, {u"PROM02"_s, "Lincoln High Prom"}}, 200);
    ASSERT_TRUE(waitUntil([&] { return !grid()->showsNotLoadedLine(); }));
    EXPECT_EQ(sidebar()->notLoadedLine(), nullptr);
    EXPECT_EQ(sidebarEvents().size(), 2);
}

// Refused before it brought any list, the grid does not say that the DJ has no events.
TEST_F(RefusedEventsScreens, RefusedBeforeTheFirstListTheGridClaimsNoEvents) {
    ASSERT_GE(nextAddedTarget(server), 0);
    server.finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, denied));
    ASSERT_TRUE(
        waitUntil([&] { return grid() && (grid()->showsNotLoadedLine() || grid()->showsPlaceholder()); }));
    pause(std::chrono::milliseconds(200));
    EXPECT_FALSE(grid()->showsPlaceholder()) << "not \"No Events Yet\"";
    EXPECT_TRUE(grid()->showsNotLoadedLine());
    EXPECT_TRUE(grid()->grid()->items().isEmpty());
}
