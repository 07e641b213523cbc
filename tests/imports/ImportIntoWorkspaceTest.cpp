/*
 * Imports an Apple Music playlist from the open workspace's header menu and follows the requests
 * back into that workspace. A temporary home holds six library files: five match the generated
 * songs and one matches none. That library backs a real EventDetailViewModel listening to the
 * fixture's stack. The sheet is driven by keys and clicks, and the test waits in turn for the
 * loaded playlist, for the menu to drop its sheet, and for five finished matches. Each match must
 * pair request i with library file i.
 */
#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksViewModel.h"
#include "platform/style/BusyButton.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventHeaderView.h"
#include "workspace/ImportTracksMenu.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

// A five-track playlist added from the open workspace's header lands as five suggested
// requests, which the workspace receives through its live stream and matches against the
// DJ's library.
TEST(ImportIntoWorkspace, FiveTracksArriveMatchedInTheOpenWorkspace) {
    SheetFixture f;
    TemporaryHome home;
    QList<MusicLibraryFile> files;
    for (int n = 1; n <= 5; ++n) {
        files.append(libraryFile(home.musicFolder(), u"Generated Song %1.mp3"_s.arg(n),
                                 u"Generated Song %1"_s.arg(n), u"Generated Artist %1"_s.arg(n)));
    }
    // This sixth file matches no generated title, so the library holds more files than the matches
    // should use.
    files.append(libraryFile(home.musicFolder(), u"Other.mp3"_s, u"Something Else"_s, u"Nobody"_s));
    TestLibrary library(home.path(), files);
    UserDefaultsActor savedChoices(library.defaults);
    MatchCacheActor matchCache(home.path() + u"/app/MatchCache"_s);
    AnsweringFilePanel filePanel;
    auto viewModel = EventDetailViewModel::create(f.stack.event, {.scanner = library.scanner,
                                                                  .matchCache = matchCache,
                                                                  .savedChoices = savedChoices,
                                                                  .filePanel = filePanel,
                                                                  .service = &f.stack.service()});

    AnsweringSavePanel savePanel;
    EventDetailViewEnvironment environment{.deleteEvent = [](const Event&) {},
                                           .joinPageBaseAddress = u"https://join.velmor.test"_s,
                                           .savePanel = savePanel,
                                           .network = nullptr,
                                           .playlistSources = &f.sources,
                                           .playlistFilePanel = {}};
    auto view = std::make_unique<EventDetailView>(f.stack.event, viewModel, std::move(environment));
    view->show();
    // This is asserted before importing, so the five requests have to reach the view model through
    // its live stream.
    ASSERT_TRUE(viewModel->isListening());

    view->header()->importMenu()->entry(ImportTracksMenu::Sheet::appleMusic)->trigger();
    auto* sheet = qobject_cast<AddTracksFromAppleMusicSheet*>(view->header()->importMenu()->presentedSheet());
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->linkField(), appleMusicLink(5));
    // Return in the link field starts the load, with no click on "Load".
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20s));
    sheet->importButton()->click();
    // The presented sheet goes away only once the sheet has closed after its import.
    ASSERT_TRUE(waitUntil([&] { return !view->header()->importMenu()->presentedSheet(); }, 30s));

    // The wait needs both conditions: the five requests can arrive before matching over them has
    // finished.
    ASSERT_TRUE(
        waitUntil([&] { return viewModel->songMatches().size() == 5 && !viewModel->isMatching(); }, 20s));
    const QList<SongMatch> matches = viewModel->songMatches();
    // The matches are expected in playlist order: match i holds "Generated Song i+1" and its
    // selected file is files[i].
    for (int i = 0; i < 5; ++i) {
        const SongMatch& match = matches[i];
        const QString title = u"Generated Song %1"_s.arg(i + 1);
        EXPECT_EQ(match.request.title, title);
        EXPECT_EQ(match.request.artist, u"Generated Artist %1"_s.arg(i + 1));
        EXPECT_EQ(match.request.notes, u"Suggested By Event DJ"_s);
        ASSERT_TRUE(match.selectedFile) << title.toStdString();
        EXPECT_EQ(match.selectedFile->filePath, files[i].filePath);
        EXPECT_FALSE(match.isSkipped);
    }
    EXPECT_EQ(view->header()->requestCountLabel()->text(), u"5 requests"_s);
    EXPECT_EQ(view->header()->statusLabel()->text(), u"5 matched, 0 skipped - Ready to export"_s);
    for (const StoredRequest& stored : f.stack.storedRequests())
        EXPECT_TRUE(stored.isPlaylistImport) << stored.title.toStdString();

    // The view goes first and listening stops next. The match cache's pending writes are then
    // awaited before the cache and the temporary home are destroyed at the end of the scope.
    view.reset();
    viewModel->stopListening();
    QCoro::waitFor(matchCache.waitForPendingWrites());
}
