#include "charts/ChartCard.h"
#include "charts/ChartContentView.h"
#include "charts/ChartSavePanel.h"
#include "charts/ChartSongRow.h"
#include "charts/ExportSheetPresenter.h"
#include "charts/MoreChartsView.h"
#include "charts/TopSongsByEventTypeView.h"
#include "charts/TopSongsByEventTypeViewModel.h"
#include "charts/TopSongsExportView.h"
#include "charts/TopSongsExportViewModel.h"
#include "charts/TopSongsView.h"
#include "charts/TopSongsViewModel.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

// A cold emulator can take long over its first changes.
constexpr std::chrono::seconds firstData(40);

class NoSavePanel final : public ChartSavePanel {
public:
    void open(const QString&, ExportFormat, Completion) override {}
};

// The application state on a fresh project of the test stack, nobody signed in, no library.
struct ChartScreens : testing::Test {
    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state = stateFixture.makeState();
    ChartLibrary library{std::nullopt};
    ChartServices services{*library.scanner, nullptr, std::make_shared<NoSavePanel>()};

    // A DJ signed in with an Apple ID, as the main window has one.
    QString signIn() {
        const QString subject = u"charts-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString uid =
            run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}})).uid;
        EXPECT_TRUE(waitUntil([&] { return state->isSignedIn(); }));
        return uid;
    }
    // An event of the owner with its requests (title, artist, score).
    void putEvent(const std::string& id, const QString& owner, std::optional<std::string> eventType,
                  std::vector<std::tuple<std::string, std::string, int>> requests) {
        std::vector<std::pair<std::string, MapValue>> documents;
        MapValue event{{"ownerUid", owner.toStdString()}, {"name", "Event " + id}};
        if (eventType)
            event.emplace("eventType", *eventType);
        documents.emplace_back("events/" + id, std::move(event));
        int n = 0;
        for (const auto& [title, artist, score] : requests)
            documents.emplace_back("events/" + id + "/requests/r" + std::to_string(n++),
                                   MapValue{{"title", title}, {"artist", artist}, {"score", score}});
        putDocuments(stateFixture.projectId, std::move(documents));
    }
};

QStringList titles(const ChartContentView& content) {
    QStringList shown;
    for (const ChartSongRow* row : content.rows())
        shown << row->rankLabel()->text() + u' ' + row->titleLabel()->text();
    return shown;
}

QStringList texts(const QList<QLabel*>& labels) {
    QStringList shown;
    for (const QLabel* label : labels)
        shown << label->text();
    return shown;
}

} // namespace

// The global chart: "Loading top songs..." with no totals and "Export" disabled until the first
// delivery; then the backend's rows in rank order without "_metadata", ranked by position, and the
// three totals of exactly those rows.
TEST_F(ChartScreens, GlobalChartInRankOrder) {
    TopSongsView view(*state, true, services);
    view.resize(900, 700);
    view.show();
    EXPECT_EQ(view.titleLabel()->text(), u"Global Charts"_s);
    EXPECT_EQ(view.subtitleLabel()->text(), u"Most requested songs across all events"_s);
    EXPECT_EQ(view.content().shown(), ChartContentView::Shown::loading);
    EXPECT_EQ(view.content().loadingLabel()->text(), u"Loading top songs..."_s);
    EXPECT_TRUE(view.totalsView()->isHidden());
    EXPECT_FALSE(view.exportButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !view.viewModel().isLoading(); }));
    putDocuments(
        stateFixture.projectId,
        {{"topSongs/_metadata", MapValue{{"rank", 0}, {"lastUpdated", "now"}}},
         {"topSongs/b",
          MapValue{
              {"rank", 2}, {"title", "Second"}, {"artist", "B"}, {"totalVotes", 5}, {"requestCount", 1}}},
         {"topSongs/a", MapValue{{"rank", 1},
                                 {"title", "First"},
                                 {"artist", "A"},
                                 {"totalVotes", 9},
                                 {"requestCount", 3},
                                 {"artworkURL", "https://art.example/a.jpg"}}},
         {"topSongs/d",
          MapValue{
              {"rank", 4}, {"title", "Fourth"}, {"artist", "D"}, {"totalVotes", -2}, {"requestCount", 0}}},
         {"topSongs/c", MapValue{{"rank", 3}, {"title", "Third"}, {"artist", "C"}, {"totalVotes", 5}}}});
    ASSERT_TRUE(waitUntil([&] { return view.content().rows().size() == 4; }, firstData));
    EXPECT_EQ(titles(view.content()),
              (QStringList{u"#1 First"_s, u"#2 Second"_s, u"#3 Third"_s, u"#4 Fourth"_s}));
    EXPECT_EQ(view.content().shown(), ChartContentView::Shown::list);
    EXPECT_FALSE(view.totalsView()->isHidden());
    EXPECT_EQ(texts(view.totalLabels()), (QStringList{u"4"_s, u"17"_s, u"5"_s}));
    EXPECT_TRUE(view.exportButton()->isEnabled());
    EXPECT_EQ(view.content().rows()[2]->requestsLabel()->text(),
              u"1 request"_s); // a missing count reads as 1
    EXPECT_EQ(view.content().rows()[3]->requestsLabel()->text(), u"0 requests"_s);
    EXPECT_EQ(view.content().rows()[0]->artwork()->loadingURL(), QUrl(u"https://art.example/a.jpg"_s));

    // "Export" opens the sheet with the songs shown and the screen's scope; closing it ends showExport.
    view.exportButton()->click();
    ASSERT_TRUE(view.exportSheet().sheet());
    EXPECT_TRUE(view.viewModel().showExport());
    EXPECT_EQ(view.exportSheet().sheet()->viewModel().topSongs(), view.viewModel().topSongs());
    EXPECT_EQ(view.exportSheet().sheet()->titleLabel()->text(), u"Export Global Top 100"_s);
    view.exportSheet().sheet()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.viewModel().showExport(); }));
}

// No songs: "No Songs Yet" with the scope's description, no totals, "Export" disabled. The own chart
// with nobody signed in gets one empty array and its listener ends.
TEST_F(ChartScreens, NoSongsYet) {
    TopSongsView global(*state, true, services);
    TopSongsView mine(*state, false, services);
    global.show();
    mine.show();
    ASSERT_TRUE(waitUntil([&] { return !global.viewModel().isLoading() && !mine.viewModel().isLoading(); }));
    for (TopSongsView* view : {&global, &mine}) {
        EXPECT_EQ(view->content().shown(), ChartContentView::Shown::empty);
        EXPECT_EQ(view->content().emptyView()->title(), u"No Songs Yet"_s);
        EXPECT_EQ(view->content().emptyView()->symbol(), u"music.note"_s);
        EXPECT_TRUE(view->totalsView()->isHidden());
        EXPECT_FALSE(view->exportButton()->isEnabled());
    }
    EXPECT_EQ(global.content().emptyView()->description(), u"No requests have been submitted yet"_s);
    EXPECT_EQ(mine.content().emptyView()->description(),
              u"Create events and receive requests to see your top songs"_s);
    EXPECT_EQ(mine.titleLabel()->text(), u"My Charts"_s);
    EXPECT_EQ(mine.subtitleLabel()->text(), u"Most requested songs from your events"_s);
    ASSERT_TRUE(waitUntil([&] { return !mine.viewModel().isListening(); }));
    EXPECT_TRUE(global.viewModel().isListening());
}

// The own chart sums the DJ's own events only, and follows a new event.
TEST_F(ChartScreens, OwnChartOfTheSignedInDJ) {
    const QString uid = signIn();
    putEvent("OWN111", uid, u"Wedding"_s.toStdString(), {{"Hello", "Adele", 3}, {"Shout", "Isley", 1}});
    putEvent("OTHER1", u"someone-else"_s, std::nullopt, {{"Not Mine", "X", 50}});
    TopSongsView view(*state, false, services);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.content().rows().size() == 2; }, firstData));
    EXPECT_EQ(titles(view.content()), (QStringList{u"#1 Hello"_s, u"#2 Shout"_s}));
    putEvent("OWN222", uid, std::nullopt, {{"hello", "ADELE", 4}, {"Shout", "Isley", 5}});
    ASSERT_TRUE(waitUntil([&] { return texts(view.totalLabels()) == QStringList{u"2"_s, u"13"_s, u"4"_s}; }));
    EXPECT_EQ(titles(view.content()), (QStringList{u"#1 Hello"_s, u"#2 Shout"_s}));
}

// The eight cards, one event type per row in order: all events with "globe" on the left, the DJ's
// own with "person" on the right, each with its event type's symbol and colour.
TEST_F(ChartScreens, MoreChartsCards) {
    MoreChartsView view(*state, services);
    const struct {
        QString type, symbol;
        QColor color;
    } rows[] = {{u"Wedding"_s, u"heart.fill"_s, style::color::pink()},
                {u"School Dance"_s, u"graduationcap.fill"_s, style::color::blue()},
                {u"Corporate Event"_s, u"building.2.fill"_s, style::color::grey()},
                {u"Private Party"_s, u"party.popper.fill"_s, style::color::purple()}};
    ASSERT_EQ(view.cards().size(), 8);
    for (int r = 0; r < 4; ++r) {
        for (int side = 0; side < 2; ++side) {
            const ChartCard* card = view.cards()[r * 2 + side];
            EXPECT_EQ(card->title(), rows[r].type);
            EXPECT_EQ(card->eventType(), rows[r].type);
            EXPECT_EQ(card->eventTypeIcon(), rows[r].symbol);
            EXPECT_EQ(card->color(), rows[r].color);
            EXPECT_EQ(card->isGlobal(), side == 0);
            EXPECT_EQ(card->subtitle(), side == 0 ? u"All Events Top 100"_s : u"My Events Top 100"_s);
            EXPECT_EQ(card->icon(), side == 0 ? u"globe"_s : u"person"_s);
            EXPECT_EQ(card->height(), 140);
        }
    }
    EXPECT_EQ(ChartCard::eventTypeIcon(u"wedding"_s), u"music.note.list"_s);
    EXPECT_EQ(ChartCard::eventTypeIcon(u"Birthday"_s), u"music.note.list"_s);
}

// A card opens its chart sheet (at least 800 × 600) with the scope's texts; without songs the
// empty texts of the scope; Ctrl+Escape closes it, and with it its view model and listener.
TEST_F(ChartScreens, EventTypeSheetsWithoutSongs) {
    MoreChartsView view(*state, services);
    view.resize(900, 800);
    view.show();
    const struct {
        int card;
        QString title, subtitle, description;
    } cases[] = {
        {4, u"Corporate Event Top 100"_s, u"All Events"_s,
         u"No corporate event events have song requests yet"_s},
        {7, u"Private Party Top 100"_s, u"My Events"_s,
         u"Tag your events as 'Private Party' to see their top songs here"_s},
        {3, u"School Dance Top 100"_s, u"My Events"_s,
         u"Tag your events as 'School Dance' to see their top songs here"_s},
    };
    for (const auto& c : cases) {
        ChartCard* card = view.cards()[c.card];
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_TRUE(card->showChart());
        QPointer<TopSongsByEventTypeView> sheet = card->chartSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->minimumSize(), QSize(800, 600));
        EXPECT_EQ(sheet->titleLabel()->text(), c.title);
        EXPECT_EQ(sheet->subtitleLabel()->text(), c.subtitle);
        EXPECT_EQ(sheet->content().loadingLabel()->text(), u"Loading songs..."_s);
        EXPECT_FALSE(sheet->exportButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !sheet->viewModel().isLoading(); }));
        EXPECT_EQ(sheet->content().shown(), ChartContentView::Shown::empty);
        EXPECT_EQ(sheet->content().emptyView()->description(), c.description);
        EXPECT_FALSE(sheet->exportButton()->isEnabled());
        if (!c.subtitle.startsWith(u"All"_s)) { // nobody signed in
            EXPECT_TRUE(waitUntil([&] { return !sheet->viewModel().isListening(); }));
        }
        sheet->activateWindow();
        QTest::keyClick(sheet, Qt::Key_Escape, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
        EXPECT_FALSE(card->showChart());
    }
}

// A sheet with songs: the chart of that type over every owner's events, every rank in the secondary
// colour and "N requests" for every count; its export opens over it with the songs shown.
TEST_F(ChartScreens, EventTypeSheetWithSongs) {
    const QString uid = signIn();
    putEvent("WED111", u"another-dj"_s, "Wedding", {{"First Dance", "Etta", 7}, {"Shout", "Isley", 2}});
    putEvent("WED222", uid, "Wedding", {{"first dance", "ETTA", 1}});
    putEvent("PROM11", uid, "School Dance", {{"Not A Wedding", "X", 99}});
    MoreChartsView view(*state, services);
    view.show();
    QTest::mouseClick(view.cards()[0], Qt::LeftButton);
    QPointer<TopSongsByEventTypeView> sheet = view.cards()[0]->chartSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->content().rows().size() == 2; }, firstData));
    EXPECT_EQ(titles(sheet->content()), (QStringList{u"#1 First Dance"_s, u"#2 Shout"_s}));
    EXPECT_EQ(sheet->content().rows()[0]->requestsLabel()->text(), u"2 requests"_s);
    EXPECT_EQ(sheet->content().rows()[1]->requestsLabel()->text(), u"1 requests"_s);
    EXPECT_EQ(sheet->content().rows()[0]->rankLabel()->palette().color(QPalette::WindowText),
              style::color::secondary());
    ASSERT_TRUE(sheet->exportButton()->isEnabled());
    sheet->exportButton()->click();
    ASSERT_TRUE(sheet->exportSheet().sheet());
    EXPECT_EQ(sheet->exportSheet().sheet()->parentWidget(), sheet.data());
    EXPECT_EQ(sheet->exportSheet().sheet()->viewModel().topSongs(), sheet->viewModel().topSongs());
    EXPECT_EQ(sheet->exportSheet().sheet()->titleLabel()->text(), u"Export Global Top 100"_s);
    sheet->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}
