#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The output without the cache's own background write lines, whose timing is the writer's.
std::string withoutCacheWrites(const std::string& output) {
    std::string kept;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line =
            output.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.rfind("💾 Saved match cache", 0) != 0)
            kept += line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return kept;
}

class FileChoices : public ::testing::Test {
protected:
    void SetUp() override {
        files = {libraryFile(home.musicFolder(), u"Band - Alpha Storm.mp3"_s, u"Alpha Storm"_s, u"Band"_s),
                 libraryFile(home.musicFolder(), u"Band - Alpha Storm (Live).mp3"_s, u"Alpha Storm Live"_s,
                             u"Band"_s)};
        library = std::make_unique<TestLibrary>(home.path(), files);
        savedChoices = std::make_unique<UserDefaultsActor>(library->defaults);
        matchCache = std::make_unique<MatchCacheActor>(home.path() + u"/app/MatchCache"_s);
        EventDetailViewModel::Collaborators collaborators{.scanner = library->scanner,
                                                          .matchCache = *matchCache,
                                                          .savedChoices = *savedChoices,
                                                          .filePanel = panel,
                                                          .requestStream = feed.source()};
        viewModel = EventDetailViewModel::create(event(), std::move(collaborators));
        viewModel->startListening();
        feed.send(
            {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 2), request(u"b"_s, u"Nothing"_s, u"Nobody"_s, 1)});
        ASSERT_TRUE(
            waitUntil([&] { return viewModel->songMatches().size() == 2 && !viewModel->isMatching(); }));
        QCoro::waitFor(matchCache->waitForPendingWrites());
    }

    void TearDown() override {
        viewModel->stopListening();
        waitUntil([&] { return viewModel.use_count() == 1; }, 2s);
    }

    QList<SavedSelection> stored() const {
        return savedChoices->loadSelections(QString::fromUtf16(savedSelectionsKey));
    }

    TemporaryHome home;
    QList<MusicLibraryFile> files;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<UserDefaultsActor> savedChoices;
    std::unique_ptr<MatchCacheActor> matchCache;
    AnsweringFilePanel panel;
    RequestFeed feed;
    std::shared_ptr<EventDetailViewModel> viewModel;
};

} // namespace

// Choosing a candidate selects it, clears the skip, logs each step and saves one choice for the
// request and event in a task of its own; choosing again replaces that choice.
TEST_F(FileChoices, SelectFileShowsAndSavesTheChoice) {
    testing::internal::CaptureStdout();
    viewModel->selectFile(files[1], u"b"_s);
    EXPECT_TRUE(stored().isEmpty()); // the save runs after the call returned
    EXPECT_EQ(viewModel->songMatches()[1].selectedFile, files[1]);
    EXPECT_FALSE(viewModel->songMatches()[1].isSkipped);
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    const std::string output = withoutCacheWrites(testing::internal::GetCapturedStdout());
    const std::string expected =
        "📌 selectFile called for matchId: b\n   File: " + files[1].filePath.toStdString() +
        "\n✅ Found match at index 1\n✅ Updated songMatches array and notified Qt\n"
        "💾 Selection saved to UserDefaults\n";
    EXPECT_EQ(output, expected);
    EXPECT_EQ(stored()[0].requestId, u"b"_s);
    EXPECT_EQ(stored()[0].eventId, u"EVT001"_s);

    viewModel->selectFile(files[0], u"b"_s);
    viewModel->selectFile(files[0], u"a"_s);
    pause(20ms);
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].requestId, u"b"_s);
    EXPECT_EQ(stored()[0].filePath, files[0].filePath);
    EXPECT_EQ(stored()[1].requestId, u"a"_s);
}

// An id no longer in the queue changes nothing: selectFile and browseForFile say so, the skip
// toggle is silent.
TEST_F(FileChoices, UnknownMatchIdChangesNothing) {
    const QList<SongMatch> before = viewModel->songMatches();
    testing::internal::CaptureStdout();
    viewModel->selectFile(files[0], u"gone"_s);
    viewModel->browseForFile(u"gone"_s);
    viewModel->toggleSkip(u"gone"_s);
    pause(10ms);
    QCoro::waitFor(matchCache->waitForPendingWrites());
    EXPECT_EQ(withoutCacheWrites(testing::internal::GetCapturedStdout()),
              "📌 selectFile called for matchId: gone\n   File: " + files[0].filePath.toStdString() +
                  "\n❌ Could not find match with id: gone\n❌ Could not find match with id: gone\n");
    EXPECT_TRUE(panel.messages.isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

// Skipping clears the file; including again leaves no file and no skip; nothing is saved.
TEST_F(FileChoices, ToggleSkipClearsTheFileAndIncludingDoesNotBringItBack) {
    viewModel->toggleSkip(u"a"_s);
    EXPECT_TRUE(viewModel->songMatches()[0].isSkipped);
    EXPECT_FALSE(viewModel->songMatches()[0].selectedFile);
    viewModel->toggleSkip(u"a"_s);
    EXPECT_FALSE(viewModel->songMatches()[0].isSkipped);
    EXPECT_FALSE(viewModel->songMatches()[0].selectedFile);
    pause(10ms);
    EXPECT_TRUE(stored().isEmpty());
}

// A browsed file becomes a record from its path alone (the request's title and artist, size 0,
// no duration); the panel is asked with the request in its message; cancel changes nothing.
TEST_F(FileChoices, BrowseForFileBuildsARecordFromThePath) {
    const QString path = home.path() + u"/Downloads/cover-øé~ł€˚.m4a"_s;
    panel.answer = {true, path};
    testing::internal::CaptureStdout();
    viewModel->browseForFile(u"b"_s);
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(panel.messages, QList<QString>{u"Select file for 'Nothing' by Nobody"_s});
    EXPECT_EQ(output.substr(0, output.find("📌")),
              "🔍 Opening file browser for: Nothing by Nobody\n📁 Panel response: OK\n✅ Selected file: " +
                  path.toStdString() + "\n");
    EXPECT_NE(output.find("💾 File selection saved\n"), std::string::npos);
    const MusicLibraryFile& chosen = *viewModel->songMatches()[1].selectedFile;
    EXPECT_EQ(chosen.filePath, path);
    EXPECT_EQ(chosen.id, MusicLibraryFile::makeId(path));
    EXPECT_EQ(chosen.fileName, u"cover-øé~ł€˚.m4a"_s);
    EXPECT_EQ(chosen.title, u"Nothing"_s);
    EXPECT_EQ(chosen.artist, u"Nobody"_s);
    EXPECT_EQ(chosen.fileSize, 0);
    EXPECT_FALSE(chosen.duration);
    EXPECT_FALSE(chosen.artworkData);
    EXPECT_FALSE(viewModel->songMatches()[1].isSkipped);

    for (const OpenPanelAnswer& refusal :
         {OpenPanelAnswer{false, path}, OpenPanelAnswer{true, std::nullopt}}) {
        panel.answer = refusal;
        testing::internal::CaptureStdout();
        viewModel->browseForFile(u"a"_s);
        output = testing::internal::GetCapturedStdout();
        EXPECT_NE(
            output.find(refusal.confirmed
                            ? "📁 Panel response: OK\n⚠️ User cancelled or no URL selected\n"
                            : "📁 Panel response: Cancel\n⚠️ User cancelled or no URL selected\n"),
            std::string::npos)
            << output;
        EXPECT_EQ(viewModel->songMatches()[0].selectedFile, files[0]);
    }
}
