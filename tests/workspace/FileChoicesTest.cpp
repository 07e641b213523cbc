#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaultsFile.h"
#include "platform/style/TextStart.h"
#include "tests/support/FullDisk.h"
#include "tests/support/MegabyteTexts.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/StdoutCapture.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <atomic>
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
        library = std::make_unique<TestLibrary>(home.path() + settingsFolder, files);
        savedChoices = std::make_unique<UserDefaultsActor>(library->defaults);
        matchCache = std::make_unique<MatchCacheActor>(home.path() + cacheFolder, writeSpacing);
        if (written)
            matchCache->setWrittenHandler(written);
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
    // Below the home: the folder of the settings file (and the library's), that of the match
    // cache, how far apart the cache writes an event's file, and who hears of each write.
    QString settingsFolder;
    QString cacheFolder = u"/app/MatchCache"_s;
    std::chrono::milliseconds writeSpacing = MatchCacheActor::defaultWriteSpacing;
    MatchCacheActor::WrittenHandler written;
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

// A request whose title and artist are a megabyte each is named in the panel's title and in
// the log line by a readable start of each, ending in "…"; the browsed file keeps them whole.
TEST_F(FileChoices, BrowseNamesALongRequestByItsReadableStart) {
    const QStringList texts = megabyteTexts();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        SCOPED_TRACE(text.left(16).toStdString());
        const QString id = u"long"_s + QString::number(i);
        feed.send({request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 2), request(id, text, text, 1)});
        ASSERT_TRUE(waitUntil([&] {
            return viewModel->songMatches().size() == 2 && viewModel->songMatches()[1].request.id == id &&
                   !viewModel->isMatching();
        }));
        panel.messages.clear();
        panel.answer = {true, home.path() + u"/Downloads/long.mp3"_s};
        testing::internal::CaptureStdout();
        viewModel->browseForFile(viewModel->songMatches()[1].id);
        const std::string output = testing::internal::GetCapturedStdout();

        // Told by their starts and lengths when they differ: the whole texts are megabytes.
        const auto told = [](const std::string& said) {
            return said.substr(0, 120) + "… (" + std::to_string(said.size()) + " bytes)";
        };
        const QString start = style::readableStart(text);
        ASSERT_TRUE(start.endsWith(u"…"_s));
        ASSERT_EQ(panel.messages.size(), 1);
        const std::string message = panel.messages[0].toStdString();
        const std::string expectedMessage = u"Select file for '%1' by %2"_s.arg(start, start).toStdString();
        EXPECT_TRUE(message == expectedMessage) << told(message) << "\ninstead of\n" << told(expectedMessage);
        const std::string line = output.substr(0, output.find('\n') + 1);
        const std::string expectedLine =
            u"🔍 Opening file browser for: %1 by %2\n"_s.arg(start, start).toStdString();
        EXPECT_TRUE(line == expectedLine) << told(line) << "\ninstead of\n" << told(expectedLine);
        ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches()[1].selectedFile.has_value(); }));
        EXPECT_EQ(viewModel->songMatches()[1].selectedFile->title.size(), text.size());
        EXPECT_EQ(viewModel->songMatches()[1].selectedFile->artist.size(), text.size());
    }
}

namespace {

// The same workspace over a settings file and a match cache in folders of their own, which
// the test makes refuse writes as a full disk does; each event's file is tried at most once
// per spacing while its writes fail, a short one here.
class FileChoicesWhileWritesFail : public FileChoices {
protected:
    FileChoicesWhileWritesFail() {
        settingsFolder = u"/settings"_s;
        cacheFolder = u"/cache/MatchCache"_s;
        writeSpacing = 200ms;
        written = [this](const QString&, files::AtomicFileWriter::Durability) { ++attempts; };
    }

    // The event's matches as its file holds them: "<request id>:<selected file name or ->",
    // with ":skipped" for a skip.
    QStringList cacheFile() const {
        const std::optional<QByteArray> bytes =
            files::readWholeFile(home.path() + cacheFolder + u"/EVT001.json"_s);
        const std::optional<MatchCacheActor::Entry> entry =
            bytes ? MatchCacheActor::decodeCacheFile(*bytes) : std::nullopt;
        QStringList kept;
        for (const SongMatch& match : entry ? entry->matches : QList<SongMatch>()) {
            kept.append(match.id + u':' + (match.selectedFile ? match.selectedFile->fileName : u"-"_s) +
                        (match.isSkipped ? u":skipped"_s : QString()));
        }
        return kept;
    }
    // The saved choices as the settings file holds them: "<request id>:<file name>".
    QStringList settingsFile() const {
        const std::optional<QByteArray> bytes = files::readWholeFile(library->defaults.filePath());
        const QByteArray stored = settings::UserDefaultsFile::decode(bytes.value_or(QByteArray()))
                                      .values.value(QString::fromUtf16(savedSelectionsKey))
                                      .toByteArray();
        QStringList kept;
        for (const SavedSelection& selection : decodeSavedSelections(stored).selections)
            kept.append(selection.requestId + u':' + QFileInfo(selection.filePath).fileName());
        return kept;
    }

    std::atomic<int> attempts = 0;
};

} // namespace

// A skip and a pick whose writes failed reach the event's file and the settings file when the
// workspace closes after the disk accepts writes again; each failure is logged once, however
// often it was tried.
TEST_F(FileChoicesWhileWritesFail, ASkipAndAPickAreWrittenWhenTheWorkspaceClosesOnceTheDiskAcceptsAgain) {
    library->defaults.waitForPendingWrites();
    RefusingFolder refusingCache(home.path() + cacheFolder);
    RefusingFolder refusingSettings(home.path() + settingsFolder);
    ASSERT_EQ(cacheFile(), (QStringList{u"a:Band - Alpha Storm.mp3"_s, u"b:-:skipped"_s}));
    StdoutCapture log;
    ASSERT_TRUE(refusingCache.refuse() && refusingSettings.refuse());
    const int before = attempts;

    viewModel->toggleSkip(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return attempts == before + 1; }));
    viewModel->selectFile(files[1], u"b"_s);
    ASSERT_TRUE(waitUntil([&] { return attempts == before + 2 && !stored().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return log.peek().contains(u"❌ Failed to save the settings: "_s); }));

    ASSERT_TRUE(refusingCache.accept() && refusingSettings.accept());
    viewModel->stopListening();
    // Its line is logged once the file is in place: the attempt is told after that.
    const bool cacheWritten = waitUntil([&] {
        return cacheFile() == QStringList{u"a:-:skipped"_s, u"b:Band - Alpha Storm (Live).mp3"_s} &&
               attempts == before + 3;
    });
    const bool settingsWritten =
        waitUntil([&] { return settingsFile() == QStringList{u"b:Band - Alpha Storm (Live).mp3"_s}; });

    // The capture holds the test's own failures until it ends.
    const QString output = log.text();
    EXPECT_TRUE(cacheWritten) << cacheFile().join(u", "_s).toStdString();
    EXPECT_TRUE(settingsWritten) << settingsFile().join(u", "_s).toStdString();
    EXPECT_EQ(output.count(u"❌ Failed to save match cache: "_s), 1) << output.toStdString();
    EXPECT_EQ(output.count(u"❌ Failed to save the settings: "_s), 1) << output.toStdString();
    EXPECT_EQ(output.count(u"💾 Saved match cache for event EVT001"_s), 1) << output.toStdString();
}

// A skip and a pick made on a full disk: the workspace says once that the choices are not
// being saved, and why; once the disk accepts writes again both files are written within a
// retry, the settings file with the pick too, while the workspace stays open and nothing else
// asks for a write, and the workspace stops saying so.
TEST_F(FileChoicesWhileWritesFail, ChoicesMadeOnAFullDiskAreToldOfAndWrittenSoonAfterTheDiskAcceptsAgain) {
    library->defaults.waitForPendingWrites();
    ASSERT_EQ(cacheFile(), (QStringList{u"a:Band - Alpha Storm.mp3"_s, u"b:-:skipped"_s}));
    QSignalSpy told(viewModel.get(), &EventDetailViewModel::saveFailureChanged);
    FullDisk full;
    ASSERT_TRUE(full.refuse());
    const int before = attempts;

    viewModel->toggleSkip(u"a"_s);
    viewModel->selectFile(files[1], u"b"_s);
    // A retry of its own or two meanwhile: the disk stays full.
    const bool bothFailed = waitUntil([&] { return attempts >= before + 2 && !stored().isEmpty(); });
    pause(300ms);
    const QString failure = viewModel->saveFailure();
    const qsizetype toldWhileFull = told.size();
    ASSERT_TRUE(full.accept());
    ASSERT_TRUE(bothFailed);
    // The rows change as if saved.
    EXPECT_TRUE(viewModel->songMatches()[0].isSkipped);
    EXPECT_EQ(viewModel->songMatches()[1].selectedFile, files[1]);
    EXPECT_EQ(toldWhileFull, 1);
    EXPECT_TRUE(failure.endsWith(u": File too large"_s)) << failure.toStdString();

    EXPECT_TRUE(waitUntil([&] {
        return cacheFile() == QStringList{u"a:-:skipped"_s, u"b:Band - Alpha Storm (Live).mp3"_s};
    })) << cacheFile().join(u", "_s).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return settingsFile() == QStringList{u"b:Band - Alpha Storm (Live).mp3"_s};
    })) << settingsFile().join(u", "_s).toStdString();
    EXPECT_TRUE(waitUntil([&] { return viewModel->saveFailure().isEmpty(); }));
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(viewModel->isListening()) << "written while the workspace stays open";
}
