/*
 * Takes pictures of the charts: the global top songs, the DJ's own chart, its export sheet, the
 * more-charts grid and the wedding chart. It signs a DJ in, writes thirteen top-song documents,
 * song requests under three weddings owned by that DJ and a music library holding some of the
 * songs, then builds each view at a fixed size. Before each picture it waits for the rows to fill
 * and lets the layout settle. The export sheet and the wedding chart open from controls on views
 * already shown, are drawn over them and are rejected once taken.
 */
#include "charts/ChartCard.h"
#include "charts/ChartContentView.h"
#include "charts/ChartSavePanel.h"
#include "charts/ExportSheetPresenter.h"
#include "charts/MoreChartsView.h"
#include "charts/TopSongsByEventTypeView.h"
#include "charts/TopSongsByEventTypeViewModel.h"
#include "charts/TopSongsExportView.h"
#include "charts/TopSongsView.h"
#include "charts/TopSongsViewModel.h"
#include "tests/app/screenshots/Pictures.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/support/DevStack.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SessionFixtures.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using velmor::firestore::MapValue;

namespace velmor::test {

namespace {

// Lets the layout and the artwork placeholders settle before a picture.
void settle() {
    // A fixed wait, because no signal is awaited for the layout or the artwork placeholders.
    QTest::qWait(300);
}

// Its open ignores the request and never calls the completion, so an export started from these
// views writes nothing.
class NoSavePanel final : public ChartSavePanel {
public:
    void open(const QString&, ExportFormat, Completion) override {}
};

// Raw numbers, scaled when written: September becomes 48 × 9 = 432 total votes and 17 × 7 = 119
// requests.
const struct {
    const char* title;
    const char* artist;
    int votes;
    int requests;
} songs[] = {
    {"September", "Earth, Wind & Fire", 48, 17},
    {"Uptown Funk", "Mark Ronson ft. Bruno Mars", 41, 15},
    {"Mr. Brightside", "The Killers", 37, 12},
    {"Dancing Queen", "ABBA", 33, 11},
    {"Shut Up and Dance", "WALK THE MOON", 29, 10},
    {"I Wanna Dance with Somebody", "Whitney Houston", 26, 9},
    {"Don't Stop Believin'", "Journey", 22, 8},
    {"Shout", "The Isley Brothers", 19, 7},
    {"Levitating", "Dua Lipa", 15, 5},
    {"Crazy in Love", "Beyoncé ft. JAY-Z", 12, 4},
    {"Sweet Caroline", "Neil Diamond", 9, 3},
    {"Yeah!", "Usher ft. Lil Jon & Ludacris", 6, 2},
    {"Celebration", "Kool & The Gang", 1, 1},
};

} // namespace

// The global chart over songs of every DJ, the DJ's own chart over their weddings' requests
// (some of the songs in the library), the export sheet, the more-charts grid and the
// wedding chart.
void chartPictures(const QDir& out) {
    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    auto state = stateFixture.makeState();
    // The signed-in DJ's uid is written below as the owner of the three weddings.
    const QString uid =
        run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(u"charts-screenshots"_s, {}), {}})).uid;
    require(waitUntil([&] { return state->isSignedIn(); }), "the chart's DJ was not signed in");

    // Each entry is a document path such as "topSongs/s1" with its fields.
    std::vector<std::pair<std::string, MapValue>> documents;
    QList<MusicLibraryFile> files;
    int rank = 1;
    for (const auto& song : songs) {
        documents.emplace_back("topSongs/s" + std::to_string(rank),
                               MapValue{{"rank", rank},
                                        {"title", song.title},
                                        {"artist", song.artist},
                                        {"totalVotes", song.votes * 9},
                                        {"requestCount", song.requests * 7}});
        // The DJ's own weddings hold fewer of them.
        if (rank % 2 == 1 || rank < 5) {
            // Requests are spread over WED100 to WED102 by r % 3; the score alternates with r % 2,
            // so September (48 / 17 = 2) gets scores 2 and 3.
            for (int r = 0; r < song.requests; ++r)
                documents.emplace_back("events/WED" + std::to_string(100 + r % 3) + "/requests/" +
                                           std::to_string(rank) + "-" + std::to_string(r),
                                       MapValue{{"title", song.title},
                                                {"artist", song.artist},
                                                {"score", song.votes / song.requests + (r % 2)}});
        }
        // Ranks 3, 7 and 11 stay out of the library. Ranks 6 and 12 have no album, and every other
        // rank kept is in Party Classics; rank 2 lasts 180 + 2 × 7.5 = 195 seconds.
        if (rank % 4 != 3) {
            const QString title = QString::fromUtf8(song.title);
            const QString artist = QString::fromUtf8(song.artist);
            files.append(chartLibraryFile(
                u"/home/dj/Music/%1 - %2.mp3"_s.arg(artist, title), title, artist,
                rank % 3 ? std::optional<QString>(u"Party Classics"_s) : std::nullopt, 180 + rank * 7.5));
            // Ranks 5 and 10 also get a radio edit of 172.4 seconds, so these songs have two
            // library files.
            if (rank % 5 == 0)
                files.append(chartLibraryFile(u"/home/dj/Music/%1 - %2 (Radio Edit).mp3"_s.arg(artist, title),
                                              title + u" (Radio Edit)"_s, artist, u"Radio Hits"_s, 172.4));
        }
        ++rank;
    }
    // The three weddings the requests were written under, each owned by the signed-in DJ and typed
    // Wedding.
    for (int e = 0; e < 3; ++e)
        documents.emplace_back("events/WED" + std::to_string(100 + e),
                               MapValue{{"ownerUid", uid.toStdString()},
                                        {"name", "Wedding " + std::to_string(e)},
                                        {"eventType", "Wedding"}});
    // Everything is written in one call before any view is built.
    putDocuments(stateFixture.projectId, std::move(documents));

    ChartLibrary library(files);
    ChartServices services{*library.scanner, nullptr, std::make_shared<NoSavePanel>()};
    const QSize screenSize(980, 720);

    // Built with true, this view is awaited until it shows all thirteen songs as rows.
    TopSongsView global(*state, true, services);
    global.resize(screenSize);
    global.show();
    require(
        waitUntil([&] { return global.content().rows().size() == static_cast<qsizetype>(std::size(songs)); }),
        "the global chart did not fill");
    settle();
    saveScreenshot(grabWidget(&global), out, u"charts-global.png"_s);

    // Built with false, this view is awaited until it shows at least one row, since the DJ's
    // weddings hold only some of the songs.
    TopSongsView mine(*state, false, services);
    mine.resize(screenSize);
    mine.show();
    require(waitUntil([&] { return !mine.content().rows().isEmpty(); }), "the DJ's own chart did not fill");
    settle();
    saveScreenshot(grabWidget(&mine), out, u"charts-mine.png"_s);

    // The export sheet opens from the global chart and is drawn over it once it stops loading.
    global.exportButton()->click();
    TopSongsExportView* exportSheet = global.exportSheet().sheet();
    require(exportSheet != nullptr, "the export sheet did not open");
    require(waitUntil([&] { return !exportSheet->showsLoading(); }), "the export sheet kept loading");
    settle();
    saveScreenshot(sheetOverWindow(&global, exportSheet, 24), out, u"charts-export.png"_s);
    // Closed before the next view is built.
    exportSheet->reject();

    MoreChartsView more(*state, services);
    more.resize(screenSize);
    more.show();
    settle();
    saveScreenshot(grabWidget(&more), out, u"charts-more.png"_s);

    // The second card of the grid is the one opened and taken as the wedding chart.
    ChartCard* wedding = more.cards()[1];
    wedding->click();
    TopSongsByEventTypeView* sheet = wedding->chartSheet();
    require(sheet != nullptr, "the wedding chart did not open");
    // Given its own size before the picture, which is drawn over the grid.
    sheet->resize(800, 600);
    require(waitUntil([&] { return !sheet->content().rows().isEmpty(); }), "the wedding chart did not fill");
    settle();
    saveScreenshot(sheetOverWindow(&more, sheet, 24), out, u"charts-wedding-mine.png"_s);
    sheet->reject();
}

} // namespace velmor::test
