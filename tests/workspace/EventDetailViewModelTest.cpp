#include "workspace/EventDetailViewModel.h"

#include "AudioFixtures.h"
#include "platform/async/MainThread.h"
#include "platform/files/AtomicFile.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/PlaylistExportService.h"
#include "workspace/SongMatchChoice.h"
#include "workspace/UserDefaultsActor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

QSet<QString> idSet(std::initializer_list<QString> ids) {
    return QSet<QString>(ids.begin(), ids.end());
}

QStringList matchIds(const QList<SongMatch>& matches) {
    QStringList ids;
    for (const SongMatch& match : matches)
        ids.append(match.id);
    return ids;
}

// Matches as "id:candidates:file:skipped", the file by name.
std::string rowsOf(const QList<SongMatch>& matches) {
    QStringList shown;
    for (const SongMatch& match : matches)
        shown.append(match.id + u':' + QString::number(match.potentialMatches.size()) + u':' +
                     (match.selectedFile ? QFileInfo(match.selectedFile->filePath).fileName() : u"-"_s) +
                     (match.isSkipped ? u":skipped"_s : u""_s));
    return shown.join(u", "_s).toStdString();
}

// Titles far enough apart that each request finds only its own files.
QString songTitle(int i) {
    static const QStringList titles{u"Alpha Storm"_s,   u"Broken Harbor"_s,   u"Crimson Tide"_s,
                                    u"Dancing Queen"_s, u"Electric Avenue"_s, u"Funky Town"_s,
                                    u"Golden Hour"_s,   u"Hotel Lights"_s,    u"Island Breeze"_s,
                                    u"Jungle Drums"_s,  u"Kingdom Come"_s,    u"Lunar Echo"_s};
    return titles.at(i - 1);
}

// Twelve requests by "Band", scores 12 down to 1.
RequestList twelveRequests(const QString& eventId = u"EVT001"_s) {
    RequestList list;
    for (int i = 1; i <= 12; ++i)
        list.push_back(request(u"r%1"_s.arg(i), songTitle(i), u"Band"_s, 13 - i, eventId, i));
    return list;
}

class Workspace : public ::testing::Test {
protected:
    void SetUp() override { useLibrary(defaultLibrary()); }
    void TearDown() override { stopAll(); }

    void stopAll() {
        for (const auto& viewModel : viewModels)
            viewModel->stopListening();
        waitUntil(
            [&] {
                return std::all_of(viewModels.begin(), viewModels.end(),
                                   [](const auto& vm) { return vm.use_count() == 1; });
            },
            2s);
        viewModels.clear();
    }

    QList<MusicLibraryFile> defaultLibrary() const {
        QList<MusicLibraryFile> files;
        for (int i = 1; i <= 12; ++i)
            files.append(libraryFile(home.musicFolder(), u"Band - "_s + songTitle(i) + u".mp3"_s,
                                     songTitle(i), u"Band"_s));
        files.append(libraryFile(home.musicFolder(), u"Band - Alpha Storm (Live).mp3"_s,
                                 u"Alpha Storm Live"_s, u"Band"_s));
        return files;
    }

    // A fresh scanner (and defaults) with this library, or none.
    void useLibrary(std::optional<QList<MusicLibraryFile>> files) {
        stopAll();
        savedChoices.reset();
        // The old scanner may still be reading the library file the new one replaces.
        library.reset();
        library = std::make_unique<TestLibrary>(home.path(), std::move(files));
        savedChoices = std::make_unique<UserDefaultsActor>(library->defaults);
        if (!matchCache)
            matchCache = std::make_unique<MatchCacheActor>(home.path() + u"/app/MatchCache"_s);
    }

    std::shared_ptr<EventDetailViewModel> open(const Event& shown, RequestFeed& source) {
        EventDetailViewModel::Collaborators collaborators{.scanner = library->scanner,
                                                          .matchCache = *matchCache,
                                                          .savedChoices = *savedChoices,
                                                          .filePanel = panel,
                                                          .requestStream = source.source()};
        auto viewModel = EventDetailViewModel::create(shown, std::move(collaborators));
        viewModels.push_back(viewModel);
        return viewModel;
    }

    std::optional<MatchCacheActor::Entry> entry(const QString& eventId = u"EVT001"_s) {
        return QCoro::waitFor(matchCache->cachedEntry(eventId));
    }

    // Sends a list and waits until the view model shows its matches, in the list's order,
    // with no matching in hand (the list itself is published before its matching starts).
    void deliver(const std::shared_ptr<EventDetailViewModel>& viewModel, RequestList list,
                 const RequestFeed* through = nullptr) {
        const QList<RequestItem> before = viewModel->requests();
        (through ? *through : feed).send(std::move(list));
        ASSERT_TRUE(waitUntil([&] {
            QStringList requestIds;
            for (const RequestItem& request : viewModel->requests())
                requestIds.append(request.id);
            return viewModel->requests() != before && matchIds(viewModel->songMatches()) == requestIds &&
                   !viewModel->isMatching();
        })) << "the list was not handled";
        pause(5ms);
    }

    void saveChoice(const QString& requestId, const QString& eventId, const QString& path) {
        savedChoices->replaceSelection(
            SavedSelection{requestId, eventId, path, QDateTime::currentDateTimeUtc()},
            QString::fromUtf16(savedSelectionsKey));
    }

    // A real tagged file in the music folder: "Band - <title><version>.mp3", its tags the
    // title and "Band" (a version lives only in the name, as DJs' folders have it).
    QString songPath(const QString& title, const QString& version = {}) const {
        return home.musicFolder() + u"/Band - "_s + title + version + u".mp3"_s;
    }
    bool writeSong(const QString& title, const QString& version = {}) const {
        return fixtures::writeTaggedAudio(QFile::encodeName(songPath(title, version)),
                                          fixtures::AudioKind::mp3, {title, u"Band"_s, {}, {}});
    }
    // Closes the workspace shown on `feed` and opens its event again with the clean-only
    // setting given, its first list handled.
    std::shared_ptr<EventDetailViewModel>
    reopenWithCleanOnly(const std::shared_ptr<EventDetailViewModel>& shown, bool cleanOnly,
                        const RequestList& list, RequestFeed& through) {
        shown->stopListening();
        waitUntil([&] { return feed.terminated(); });
        auto reopened = open(event(shown->event().id, cleanOnly), through);
        reopened->startListening();
        through.send(list);
        EXPECT_TRUE(waitUntil([&] {
            return reopened->songMatches().size() == qsizetype(list.size()) && !reopened->isMatching();
        }));
        pause(5ms);
        return reopened;
    }
    // The store a restarted program reads the folder with.
    void restartMatchCache() {
        stopAll();
        QCoro::waitFor(matchCache->waitForPendingWrites());
        matchCache.reset();
        matchCache = std::make_unique<MatchCacheActor>(home.path() + u"/app/MatchCache"_s);
    }

    TemporaryHome home;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<MatchCacheActor> matchCache;
    std::unique_ptr<UserDefaultsActor> savedChoices;
    AnsweringFilePanel panel;
    RequestFeed feed;
    std::vector<std::shared_ptr<EventDetailViewModel>> viewModels;
};

} // namespace

// The first list of an event without an entry: progress (0,n)…(n,n), the queue published once
// at the end in score order (stable for ties, negatives last), and an entry of the n ids stored.
TEST_F(Workspace, FirstListMatchesEveryRequestWithProgressAndStoresTheEntry) {
    auto viewModel = open(event(), feed);
    QList<MatchingProgress> progress;
    QList<bool> matching;
    int queuesPublished = 0;
    QObject::connect(viewModel.get(), &EventDetailViewModel::matchingProgressChanged,
                     [&] { progress.append(viewModel->matchingProgress()); });
    QObject::connect(viewModel.get(), &EventDetailViewModel::isMatchingChanged,
                     [&] { matching.append(viewModel->isMatching()); });
    QObject::connect(viewModel.get(), &EventDetailViewModel::songMatchesChanged, [&] { ++queuesPublished; });
    viewModel->startListening();
    EXPECT_EQ(feed.lastEventId(), u"EVT001"_s);

    deliver(viewModel, {request(u"a"_s, u"Broken Harbor"_s, u"Band"_s, 0, u"EVT001"_s, 1),
                        request(u"b"_s, u"Unknown Song"_s, u"Nobody"_s, -1, u"EVT001"_s, 2),
                        request(u"c"_s, u"Alpha Storm"_s, u"Band"_s, 4, u"EVT001"_s, 3),
                        request(u"d"_s, u"Crimson Tide"_s, u"Band"_s, 0, u"EVT001"_s, 0)});

    EXPECT_EQ(progress, (QList<MatchingProgress>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(matching, (QList<bool>{true, false}));
    EXPECT_EQ(queuesPublished, 1);
    const auto& matches = viewModel->songMatches();
    EXPECT_EQ(matchIds(matches), (QStringList{u"c"_s, u"a"_s, u"d"_s, u"b"_s}));
    EXPECT_EQ(matches[0].potentialMatches.size(), 2);
    EXPECT_EQ(matches[0].selectedFile->fileName, u"Band - Alpha Storm.mp3"_s);
    EXPECT_FALSE(matches[0].isSkipped);
    EXPECT_TRUE(matches[3].potentialMatches.isEmpty());
    EXPECT_TRUE(matches[3].isSkipped);
    EXPECT_FALSE(matches[3].selectedFile);

    const auto stored = entry();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->requestIds, idSet({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(matchIds(stored->matches), matchIds(matches));
    EXPECT_EQ(stored->cleanOnly, std::optional<bool>(false));
}

// Matching twelve requests gives way once before it starts and then after the 1st, 6th and
// 11th request: a probe that runs at every turn of the event loop sees exactly those points.
TEST_F(Workspace, FreshMatchingGivesWayAfterPositionsZeroFiveAndTen) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    QList<MatchingProgress> seenWhileMatching;
    auto probing = std::make_shared<bool>(true);
    std::function<void()> probe = [&, probing] {
        if (!*probing)
            return;
        if (viewModel->isMatching())
            seenWhileMatching.append(viewModel->matchingProgress());
        postToMainThread(probe);
    };
    postToMainThread(probe);
    deliver(viewModel, twelveRequests());
    *probing = false;
    pause(5ms);
    EXPECT_EQ(seenWhileMatching, (QList<MatchingProgress>{{1, 12}, {6, 12}, {11, 12}}));
}

// A vote (same ids, new scores) reuses the entry: no matching, nothing stored, the matches carry
// the requests' new values and follow the new score order.
TEST_F(Workspace, SameIdSetReusesTheEntryInTheCurrentScoreOrderAndStoresNothing) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 5),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 3),
                        request(u"c"_s, u"Crimson Tide"_s, u"Band"_s, 1)});
    int matchingChanges = 0;
    QObject::connect(viewModel.get(), &EventDetailViewModel::isMatchingChanged, [&] { ++matchingChanges; });

    testing::internal::CaptureStdout();
    deliver(viewModel, {request(u"c"_s, u"Crimson Tide"_s, u"Band"_s, 9),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 3),
                        request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 0)});
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(viewModel->songMatches()[0].request.score, 9);
    EXPECT_EQ(matchingChanges, 0);
    EXPECT_EQ(output.find("Incremental"), std::string::npos);
    // The entry still holds the scores of the first list: the vote stored nothing.
    const auto stored = entry();
    ASSERT_TRUE(stored);
    EXPECT_EQ(matchIds(stored->matches), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(stored->matches[0].request.score, 5);
}

// One request added: only it is matched, with progress (0,1),(1,1), the log line counts it and
// the larger entry is stored; one removed: nothing matched, the smaller entry stored.
TEST_F(Workspace, IncrementalUpdateMatchesOnlyAddedRequests) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 2),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 1)});
    QList<MatchingProgress> progress;
    QObject::connect(viewModel.get(), &EventDetailViewModel::matchingProgressChanged,
                     [&] { progress.append(viewModel->matchingProgress()); });

    testing::internal::CaptureStdout();
    deliver(viewModel, {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 2),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 1),
                        request(u"n"_s, u"Crimson Tide"_s, u"Band"_s, 7)});
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("📊 Incremental cache update: +1 added, -0 removed\n"), std::string::npos) << output;
    EXPECT_EQ(progress, (QList<MatchingProgress>{{0, 1}, {1, 1}}));
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"n"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(entry()->requestIds, idSet({u"a"_s, u"b"_s, u"n"_s}));

    progress.clear();
    testing::internal::CaptureStdout();
    deliver(viewModel, {request(u"n"_s, u"Crimson Tide"_s, u"Band"_s, 7),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 1)});
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("📊 Incremental cache update: +0 added, -1 removed\n"), std::string::npos) << output;
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"n"_s, u"b"_s}));
    EXPECT_EQ(entry()->requestIds, idSet({u"b"_s, u"n"_s}));
}

// A stop during a fresh matching lets it finish, publish and store; a list that arrived
// meanwhile is still handled; then the listener ends and later lists are not taken in.
TEST_F(Workspace, StopDuringMatchingStillStoresAndHandlesListsAlreadyReceived) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    RequestList second = twelveRequests();
    second.push_back(request(u"late"_s, u"Alpha Storm"_s, u"Band"_s, 50));
    // Stop as the matching starts, while a second list arrives.
    QObject::connect(viewModel.get(), &EventDetailViewModel::matchingProgressChanged, viewModel.get(), [&] {
        if (viewModel->matchingProgress() == MatchingProgress{1, 12} && viewModel->isListening()) {
            viewModel->stopListening();
            feed.send(second);
        }
    });
    feed.send(twelveRequests());

    ASSERT_TRUE(waitUntil([&] { return feed.terminated() && viewModel->songMatches().size() == 13; }));
    pause(20ms);
    EXPECT_FALSE(viewModel->isMatching());
    EXPECT_EQ(viewModel->songMatches().first().id, u"late"_s);
    EXPECT_EQ(entry()->requestIds.size(), 13);

    feed.send(twelveRequests());
    pause(30ms);
    EXPECT_EQ(viewModel->requests().size(), 13);
}

// Lists that pile up while one is handled are not handled one by one: the newest stands for
// them all, so the queue is at most one list behind the database.
TEST_F(Workspace, ListsThatPileUpAreTakenNewestFirst) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    RequestList latest = twelveRequests();
    QList<qsizetype> published;
    QObject::connect(viewModel.get(), &EventDetailViewModel::requestsChanged,
                     [&] { published.append(viewModel->requests().size()); });
    // Three more lists arrive while the first is being matched.
    QObject::connect(viewModel.get(), &EventDetailViewModel::matchingProgressChanged, viewModel.get(), [&] {
        if (viewModel->matchingProgress() != MatchingProgress{1, 12} || latest.size() > 12)
            return;
        for (int i = 0; i < 3; ++i) {
            latest.push_back(request(u"late%1"_s.arg(i), u"Alpha Storm"_s, u"Band"_s, 50 + i));
            feed.send(latest);
        }
    });
    testing::internal::CaptureStdout();
    feed.send(twelveRequests());
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 15 && !viewModel->isMatching(); }));
    pause(20ms);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(published, (QList<qsizetype>{12, 15}));
    EXPECT_NE(output.find("📊 Incremental cache update: +3 added, -0 removed\n"), std::string::npos) << output;
    EXPECT_EQ(entry()->requestIds.size(), 15);
}

// A refused listen leaves the queue as it is and says so, before the first list too; a list
// that came just before the refusal, passed over by the newest-first wait, is taken all the
// same; the next list takes the word away.
TEST_F(Workspace, ARefusalKeepsTheQueueAndSaysSo) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    feed.refuse();
    ASSERT_TRUE(waitUntil([&] { return viewModel->requestsLoadFailed(); }));
    EXPECT_FALSE(viewModel->hasReceivedRequests()) << "nothing is claimed before the first list";

    RequestList list = twelveRequests();
    deliver(viewModel, list);
    EXPECT_FALSE(viewModel->requestsLoadFailed());
    const QList<SongMatch> shown = viewModel->songMatches();
    QSignalSpy published(viewModel.get(), &EventDetailViewModel::songMatchesChanged);
    feed.refuse();
    ASSERT_TRUE(waitUntil([&] { return viewModel->requestsLoadFailed(); }));
    pause(50ms);
    EXPECT_EQ(published.count(), 0) << "the queue is left as it is";
    EXPECT_EQ(viewModel->songMatches(), shown);

    list.push_back(request(u"late"_s, u"Alpha Storm"_s, u"Band"_s, 40));
    feed.send(list);
    feed.refuse();
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 13 && !viewModel->isMatching(); }));
    EXPECT_TRUE(viewModel->requestsLoadFailed());

    feed.send(list);
    ASSERT_TRUE(waitUntil([&] { return !viewModel->requestsLoadFailed(); }));
    EXPECT_EQ(viewModel->songMatches().size(), 13);
}

// When the workspace stops listening, the event's file gets the last stored matches at once,
// even while the writes of a busy event are spaced out.
TEST_F(Workspace, StoppingWritesTheEventsFileAtOnce) {
    const QString folder = home.path() + u"/app/SpacedCache"_s;
    matchCache = std::make_unique<MatchCacheActor>(folder, std::chrono::minutes(10));
    const auto idsInFile = [&] {
        const std::optional<QByteArray> bytes = files::readWholeFile(folder + u"/EVT001.json"_s);
        const auto stored = bytes ? MatchCacheActor::decodeCacheFile(*bytes) : std::nullopt;
        return stored ? stored->requestIds.size() : -1;
    };
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, twelveRequests());
    ASSERT_TRUE(waitUntil([&] { return idsInFile() == 12; }));
    RequestList more = twelveRequests();
    more.push_back(request(u"late"_s, u"Alpha Storm"_s, u"Band"_s, 50));
    deliver(viewModel, more);
    EXPECT_EQ(idsInFile(), 12); // waiting out the spacing
    viewModel->stopListening();
    EXPECT_TRUE(waitUntil([&] { return idsInFile() == 13; }));
}

// saved choice is consulted, nothing counts as matching, and the result is stored.
TEST_F(Workspace, NoLibraryShowsEveryRequestSkippedAndStoresIt) {
    useLibrary(std::nullopt);
    saveChoice(u"a"_s, u"EVT001"_s, home.musicFolder() + u"/Band - Song 1.mp3"_s);
    auto viewModel = open(event(), feed);
    int matchingChanges = 0;
    QObject::connect(viewModel.get(), &EventDetailViewModel::isMatchingChanged, [&] { ++matchingChanges; });
    viewModel->startListening();
    deliver(viewModel, {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 2),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 1)});

    for (const SongMatch& match : viewModel->songMatches()) {
        EXPECT_TRUE(match.isSkipped);
        EXPECT_TRUE(match.potentialMatches.isEmpty());
        EXPECT_FALSE(match.selectedFile);
    }
    EXPECT_EQ(matchingChanges, 0);
    EXPECT_EQ(viewModel->matchingProgress(), (MatchingProgress{0, 0}));
    EXPECT_EQ(entry()->requestIds, idSet({u"a"_s, u"b"_s}));
}

// A saved choice is proposed only in its own event and only when the library holds its path;
// it is the DJ's pick, so a request without candidates is no longer skipped.
TEST_F(Workspace, SavedChoiceIsProposedOnlyWhenTheLibraryHoldsThatFile) {
    const QString live = home.musicFolder() + u"/Band - Alpha Storm (Live).mp3"_s;
    saveChoice(u"inLibrary"_s, u"EVT001"_s, live);
    saveChoice(u"notInLibrary"_s, u"EVT001"_s, u"/elsewhere/Alpha Storm.mp3"_s);
    saveChoice(u"otherEvent"_s, u"EVT999"_s, live);
    saveChoice(u"noCandidates"_s, u"EVT001"_s, live);
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, {request(u"inLibrary"_s, u"Alpha Storm"_s, u"Band"_s, 4),
                        request(u"notInLibrary"_s, u"Alpha Storm"_s, u"Band"_s, 3),
                        request(u"otherEvent"_s, u"Alpha Storm"_s, u"Band"_s, 2),
                        request(u"noCandidates"_s, u"Nothing Like It"_s, u"Nobody"_s, 1)});

    const auto& matches = viewModel->songMatches();
    EXPECT_EQ(matches[0].selectedFile->filePath, live);
    EXPECT_EQ(matches[0].selectedFile->fileSize, 4'000'000); // the library's own record
    EXPECT_EQ(matches[1].selectedFile->fileName, u"Band - Alpha Storm.mp3"_s);
    EXPECT_EQ(matches[2].selectedFile->fileName, u"Band - Alpha Storm.mp3"_s);
    EXPECT_FALSE(matches[3].isSkipped);
    EXPECT_EQ(matches[3].selectedFile->filePath, live);
    EXPECT_EQ(chosenFile(matches[3])->filePath, live);
    EXPECT_EQ(chosenFile(matches[0])->filePath, live);
}

// A match-cache file can hold the DJ's saved pick as a skipped match carrying it (written before
// a saved choice cleared the skip): read back, that match is chosen. A skip without a file (the
// DJ's own) and a skipped match carrying another file than the saved choice stay as stored.
TEST_F(Workspace, SkippedMatchCarryingTheSavedChoiceIsReadBackAsChosen) {
    const QList<MusicLibraryFile> files = defaultLibrary();
    const MusicLibraryFile& studio = files.first();
    const MusicLibraryFile& live = files.last();
    for (const QString& id : {u"picked"_s, u"djSkipped"_s, u"otherFile"_s})
        saveChoice(id, u"EVT001"_s, live.filePath);
    const struct {
        RequestItem request;
        QList<MusicLibraryFile> candidates;
        std::optional<MusicLibraryFile> stored;
        bool chosen;
    } cases[] = {
        {request(u"picked"_s, u"Nothing Like It"_s, u"Nobody"_s, 4), {}, live, true},
        {request(u"djSkipped"_s, u"Alpha Storm"_s, u"Band"_s, 3), {studio, live}, std::nullopt, false},
        {request(u"otherFile"_s, u"Nothing Else"_s, u"Nobody"_s, 2), {}, studio, false},
        {request(u"unsaved"_s, u"Nothing More"_s, u"Nobody"_s, 1), {}, live, false},
    };
    RequestList list;
    QList<SongMatch> stored;
    for (const auto& c : cases) {
        list.push_back(c.request);
        stored.append(SongMatch(c.request.id, c.request, c.candidates, c.stored, true));
    }
    QCoro::waitFor(matchCache->storeMatches(
        u"EVT001"_s, idSet({u"picked"_s, u"djSkipped"_s, u"otherFile"_s, u"unsaved"_s}), stored, false));
    // Read back from its file by the next run's store.
    matchCache.reset();
    matchCache = std::make_unique<MatchCacheActor>(home.path() + u"/app/MatchCache"_s);

    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, list);
    const QList<SongMatch>& matches = viewModel->songMatches();
    ASSERT_EQ(matches.size(), std::size(cases));
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(matches[i].id, c.request.id);
        EXPECT_EQ(matches[i].potentialMatches, c.candidates) << c.request.id.toStdString();
        EXPECT_EQ(matches[i].selectedFile, c.stored) << c.request.id.toStdString();
        EXPECT_EQ(matches[i].isSkipped, !c.chosen) << c.request.id.toStdString();
    }
}

// A pick and a skip are written into the entry at once, so a vote does not undo them; a pick
// made while a fresh matching runs survives that list too.
TEST_F(Workspace, PicksAndSkipsSurviveTheNextList) {
    auto viewModel = open(event(), feed);
    viewModel->startListening();
    deliver(viewModel, {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 3),
                        request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 2)});
    const MusicLibraryFile live = viewModel->songMatches()[0].potentialMatches[1];
    viewModel->selectFile(live, u"a"_s);
    viewModel->toggleSkip(u"b"_s);
    const auto stored = entry();
    EXPECT_EQ(stored->matches[0].selectedFile, live);
    EXPECT_TRUE(stored->matches[1].isSkipped);

    deliver(viewModel, {request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 9),
                        request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 3)});
    EXPECT_EQ(matchIds(viewModel->songMatches()), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_TRUE(viewModel->songMatches()[0].isSkipped);
    EXPECT_FALSE(viewModel->songMatches()[0].selectedFile);
    EXPECT_EQ(viewModel->songMatches()[1].selectedFile, live);

    // Including "b" again while twelve new requests are being matched.
    RequestList bigger = twelveRequests();
    bigger.push_back(request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 3));
    bigger.push_back(request(u"b"_s, u"Broken Harbor"_s, u"Band"_s, 9));
    bool included = false;
    QObject::connect(viewModel.get(), &EventDetailViewModel::matchingProgressChanged, viewModel.get(), [&] {
        if (viewModel->matchingProgress() == MatchingProgress{1, 12} && !included) {
            included = true;
            viewModel->toggleSkip(u"b"_s);
        }
    });
    feed.send(bigger);
    ASSERT_TRUE(waitUntil([&] { return viewModel->songMatches().size() == 14 && !viewModel->isMatching(); }));
    pause(5ms);
    const auto& matches = viewModel->songMatches();
    const auto b =
        std::find_if(matches.begin(), matches.end(), [](const SongMatch& m) { return m.id == u"b"_s; });
    ASSERT_NE(b, matches.end());
    EXPECT_FALSE(b->isSkipped);
    const auto again = entry();
    const auto storedB = std::find_if(again->matches.begin(), again->matches.end(),
                                      [](const SongMatch& m) { return m.id == u"b"_s; });
    ASSERT_NE(storedB, again->matches.end());
    EXPECT_FALSE(storedB->isSkipped);
}

// An entry made with clean-only off does not serve the event once clean-only is on: the
// requests are matched afresh and explicit files drop out; the new entry remembers the setting.
TEST_F(Workspace, DifferentCleanOnlySettingMatchesAfresh) {
    QList<MusicLibraryFile> files = defaultLibrary();
    files.prepend(
        libraryFile(home.musicFolder(), u"Band - Funky Town (Explicit).mp3"_s, u"Funky Town"_s, u"Band"_s));
    useLibrary(files);
    const RequestList list{request(u"a"_s, u"Funky Town"_s, u"Band"_s, 1)};

    auto before = open(event(u"EVT001"_s, false), feed);
    before->startListening();
    deliver(before, list);
    ASSERT_EQ(before->songMatches()[0].potentialMatches.size(), 2);
    before->stopListening();
    waitUntil([&] { return feed.terminated(); });

    RequestFeed afterFeed;
    auto after = open(event(u"EVT001"_s, true), afterFeed);
    int matchingChanges = 0;
    QObject::connect(after.get(), &EventDetailViewModel::isMatchingChanged, [&] { ++matchingChanges; });
    after->startListening();
    afterFeed.send(list);
    ASSERT_TRUE(waitUntil([&] { return after->songMatches().size() == 1 && !after->isMatching(); }));
    pause(5ms);
    EXPECT_EQ(matchingChanges, 2);
    ASSERT_EQ(after->songMatches()[0].potentialMatches.size(), 1);
    EXPECT_EQ(after->songMatches()[0].selectedFile->fileName, u"Band - Funky Town.mp3"_s);
    EXPECT_EQ(entry()->cleanOnly, std::optional<bool>(true));
}

// Switching clean-only re-matches the event, but only the automatic proposals change: a skip
// and a file browsed for outside the library stay as the DJ left them, also in the new entry.
TEST_F(Workspace, CleanOnlySwitchKeepsSkipsAndBrowsedFiles) {
    QList<MusicLibraryFile> files = defaultLibrary();
    files.prepend(
        libraryFile(home.musicFolder(), u"Band - Funky Town (Explicit).mp3"_s, u"Funky Town"_s, u"Band"_s));
    useLibrary(files);
    const RequestList list{request(u"a"_s, u"Funky Town"_s, u"Band"_s, 3),
                           request(u"b"_s, u"Alpha Storm"_s, u"Band"_s, 2),
                           request(u"c"_s, u"Broken Harbor"_s, u"Band"_s, 1)};
    const QString browsed = home.path() + u"/elsewhere/Broken Harbor (Radio Edit).mp3"_s;

    auto before = open(event(u"EVT001"_s, false), feed);
    before->startListening();
    deliver(before, list);
    ASSERT_EQ(before->songMatches()[0].selectedFile->fileName, u"Band - Funky Town (Explicit).mp3"_s);
    before->toggleSkip(u"b"_s);
    panel.answer = OpenPanelAnswer{true, browsed};
    before->browseForFile(u"c"_s);
    ASSERT_EQ(before->songMatches()[2].selectedFile->filePath, browsed);
    RequestFeed afterFeed;
    auto after = reopenWithCleanOnly(before, true, list, afterFeed);
    for (const QList<SongMatch>& matches : {after->songMatches(), entry()->matches}) {
        ASSERT_EQ(matchIds(matches), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        ASSERT_EQ(matches[0].potentialMatches.size(), 1) << "the explicit version is filtered out";
        EXPECT_EQ(matches[0].selectedFile->fileName, u"Band - Funky Town.mp3"_s);
        EXPECT_FALSE(matches[0].isSkipped);
        EXPECT_TRUE(matches[1].isSkipped) << "the skip stays";
        EXPECT_FALSE(matches[1].selectedFile);
        ASSERT_TRUE(matches[2].selectedFile);
        EXPECT_EQ(matches[2].selectedFile->filePath, browsed) << "the browsed file stays";
        EXPECT_FALSE(matches[2].isSkipped);
    }
    EXPECT_EQ(entry()->cleanOnly, std::optional<bool>(true));
}

// A request the DJ included while clean-only left it no candidate takes the explicit file once
// clean-only is off again, in the workspace and in the new entry.
TEST_F(Workspace, CleanOnlySwitchProposesAFileForARequestIncludedWithoutOne) {
    useLibrary(QList<MusicLibraryFile>{libraryFile(
        home.musicFolder(), u"Band - Hotel Lights (Explicit).mp3"_s, u"Hotel Lights"_s, u"Band"_s)});
    const RequestList list{request(u"a"_s, u"Hotel Lights"_s, u"Band"_s, 1)};
    auto before = open(event(u"EVT001"_s, true), feed);
    before->startListening();
    deliver(before, list);
    ASSERT_TRUE(before->songMatches()[0].potentialMatches.isEmpty());
    before->toggleSkip(u"a"_s);
    RequestFeed afterFeed;
    auto after = reopenWithCleanOnly(before, false, list, afterFeed);
    for (const QList<SongMatch>& matches : {after->songMatches(), entry()->matches}) {
        ASSERT_EQ(matches.size(), 1);
        ASSERT_TRUE(matches[0].selectedFile);
        EXPECT_EQ(matches[0].selectedFile->fileName, u"Band - Hotel Lights (Explicit).mp3"_s);
        EXPECT_FALSE(matches[0].isSkipped);
    }
}

// A completed scan matches every event's requests afresh against the new library, but what the
// DJ decided stands, in the event open during the scan and in the others, after a restart too:
// a skip keeps the request out of the export, a request included again stays so; a request
// skipped only for want of a candidate takes the new library's file.
TEST_F(Workspace, RescanKeepsTheDJsDecisionsInEveryEventAlsoAfterARestart) {
    const QString music = home.musicFolder();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeSong(songTitle(i)));
    MusicLibraryScanner& scanner = library->scanner;
    // As the application wires it.
    scanner.setScanCompletedHandler([this] { return matchCache->clearAll(); });
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 3);

    // "s" is skipped by the DJ, "i" skipped and included again, "n" has no file in the
    // library yet, "f" is left to the matcher; a vote lifts "f" to the top.
    const auto list = [](const QString& eventId, qint64 fScore) {
        return RequestList{request(u"s"_s, songTitle(1), u"Band"_s, 4, eventId),
                           request(u"i"_s, songTitle(2), u"Band"_s, 3, eventId),
                           request(u"n"_s, songTitle(4), u"Band"_s, 2, eventId),
                           request(u"f"_s, songTitle(3), u"Band"_s, fScore, eventId)};
    };
    // EVT001 stays open through the scan; EVT003 is first opened again after the restart.
    const QStringList events{u"EVT001"_s, u"EVT002"_s, u"EVT003"_s};
    std::vector<std::unique_ptr<RequestFeed>> feeds;
    std::vector<std::shared_ptr<EventDetailViewModel>> workspaces;
    for (const QString& eventId : events) {
        feeds.push_back(std::make_unique<RequestFeed>());
        workspaces.push_back(open(event(eventId), *feeds.back()));
        workspaces.back()->startListening();
        deliver(workspaces.back(), list(eventId, 1), feeds.back().get());
        workspaces.back()->toggleSkip(u"s"_s);
        workspaces.back()->toggleSkip(u"i"_s);
        workspaces.back()->toggleSkip(u"i"_s);
        ASSERT_EQ(PlaylistExportService::chosenFiles(workspaces.back()->songMatches()).size(), 1);
    }
    for (std::size_t e = 1; e < workspaces.size(); ++e)
        workspaces[e]->stopListening();

    // The library changes: a second version of "s" and a file for "n".
    ASSERT_TRUE(writeSong(songTitle(1), u" (Remastered)"_s));
    ASSERT_TRUE(writeSong(songTitle(4)));
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 5);

    const auto expectDecisionsKept = [&](const QList<SongMatch>& matches) {
        ASSERT_EQ(matchIds(matches), (QStringList{u"f"_s, u"s"_s, u"i"_s, u"n"_s}));
        EXPECT_EQ(matches[1].potentialMatches.size(), 2) << "matched afresh against the new library";
        EXPECT_TRUE(matches[1].isSkipped) << "the skip stands";
        EXPECT_FALSE(matches[1].selectedFile);
        EXPECT_FALSE(matches[2].isSkipped) << "the include stands";
        EXPECT_FALSE(matches[2].selectedFile);
        ASSERT_EQ(matches[3].potentialMatches.size(), 1);
        EXPECT_FALSE(matches[3].isSkipped) << "the new file is proposed";
        std::vector<std::string> exported;
        for (const MusicLibraryFile& file : PlaylistExportService::chosenFiles(matches))
            exported.push_back(file.filePath.toStdString());
        EXPECT_EQ(exported,
                  (std::vector{songPath(songTitle(3)).toStdString(), songPath(songTitle(4)).toStdString()}));
    };
    {
        SCOPED_TRACE("the event open during the scan");
        deliver(workspaces[0], list(events[0], 9), feeds[0].get());
        expectDecisionsKept(workspaces[0]->songMatches());
    }
    {
        SCOPED_TRACE("an event closed during the scan");
        RequestFeed again;
        auto reopened = open(event(events[1]), again);
        reopened->startListening();
        deliver(reopened, list(events[1], 9), &again);
        expectDecisionsKept(reopened->songMatches());
    }

    workspaces.clear();
    restartMatchCache();
    for (const QString& eventId : events) {
        SCOPED_TRACE("after a restart: " + eventId.toStdString());
        RequestFeed afterRestart;
        auto restarted = open(event(eventId), afterRestart);
        restarted->startListening();
        deliver(restarted, list(eventId, 9), &afterRestart);
        expectDecisionsKept(restarted->songMatches());
    }
}

// After a completed scan a pick stands only while the new library holds its file: one whose
// file is gone is matched afresh, so the playlist never names a missing file; a skip stays a
// skip, and a request included while it had no candidate takes the file the new library holds
// for it. So in the event open during the scan and in one closed, after a restart too.
TEST_F(Workspace, RescanMatchesAfreshAPickWhoseFileLeftTheLibrary) {
    const QString music = home.musicFolder();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeSong(songTitle(i)));
    ASSERT_TRUE(writeSong(songTitle(1), u" (Live)"_s));
    ASSERT_TRUE(writeSong(songTitle(2), u" (Live)"_s));
    MusicLibraryScanner& scanner = library->scanner;
    scanner.setScanCompletedHandler([this] { return matchCache->clearAll(); });
    QCoro::waitFor(scanner.scanLibrary(music));

    // "gone" and "kept" get their second candidate picked, "skip" is skipped, "incl" (no file
    // in the library yet) is included by hand.
    const auto list = [](const QString& eventId, qint64 lastScore) {
        return RequestList{request(u"gone"_s, songTitle(1), u"Band"_s, 4, eventId),
                           request(u"kept"_s, songTitle(2), u"Band"_s, 3, eventId),
                           request(u"skip"_s, songTitle(3), u"Band"_s, 2, eventId),
                           request(u"incl"_s, songTitle(4), u"Band"_s, lastScore, eventId)};
    };
    const QStringList events{u"EVT001"_s, u"EVT002"_s};
    std::vector<std::unique_ptr<RequestFeed>> feeds;
    std::vector<std::shared_ptr<EventDetailViewModel>> workspaces;
    QString picked[2];
    for (const QString& eventId : events) {
        feeds.push_back(std::make_unique<RequestFeed>());
        auto& workspace = workspaces.emplace_back(open(event(eventId), *feeds.back()));
        workspace->startListening();
        deliver(workspace, list(eventId, 1), feeds.back().get());
        for (int m = 0; m < 2; ++m) {
            const SongMatch& match = workspace->songMatches()[m];
            ASSERT_EQ(match.potentialMatches.size(), 2);
            picked[m] = match.potentialMatches[1].filePath;
            workspace->selectFile(match.potentialMatches[1], match.id);
        }
        workspace->toggleSkip(u"skip"_s);
        ASSERT_TRUE(workspace->songMatches()[3].potentialMatches.isEmpty());
        workspace->toggleSkip(u"incl"_s);
    }
    workspaces[1]->stopListening();

    ASSERT_TRUE(QFile::remove(picked[0]));
    ASSERT_TRUE(writeSong(songTitle(4)));
    QCoro::waitFor(scanner.scanLibrary(music));
    const QString proposed =
        songPath(songTitle(1)) == picked[0] ? songPath(songTitle(1), u" (Live)"_s) : songPath(songTitle(1));

    const QString expected = u"incl:1:Band - Dancing Queen.mp3, gone:1:"_s + QFileInfo(proposed).fileName() +
                             u", kept:2:"_s + QFileInfo(picked[1]).fileName() + u", skip:1:-:skipped"_s;
    // A vote lifts "incl" to the top: the next list of a reopened workspace.
    const auto reopenedAfterAVote = [&](const QString& eventId) {
        auto workspace = open(event(eventId), *feeds.emplace_back(std::make_unique<RequestFeed>()));
        workspace->startListening();
        deliver(workspace, list(eventId, 9), feeds.back().get());
        return rowsOf(workspace->songMatches());
    };
    deliver(workspaces[0], list(events[0], 9), feeds[0].get());
    EXPECT_EQ(rowsOf(workspaces[0]->songMatches()), expected.toStdString()) << "open during the scan";
    EXPECT_EQ(reopenedAfterAVote(events[1]), expected.toStdString()) << "closed during the scan";

    workspaces.clear();
    restartMatchCache();
    for (const QString& eventId : events)
        EXPECT_EQ(reopenedAfterAVote(eventId), expected.toStdString())
            << "after a restart: " << eventId.toStdString();
}

// A skip, a pick and an include stay the DJ's when the song's file leaves the folder and comes
// back, each way seen by the event in between: "skip" (one file) is skipped, "pick" has its
// second file picked, "incl" (one file) is skipped and included again; their files are moved
// out, the folder scanned, the event opened; moved back, scanned, opened; then a restart.
TEST_F(Workspace, HandDecisionsOutliveTheirFileLeavingTheLibraryAndComingBack) {
    const QString music = home.musicFolder();
    ASSERT_TRUE(writeSong(songTitle(1)));
    ASSERT_TRUE(writeSong(songTitle(2)));
    ASSERT_TRUE(writeSong(songTitle(2), u" (Live)"_s));
    ASSERT_TRUE(writeSong(songTitle(3)));
    MusicLibraryScanner& scanner = library->scanner;
    scanner.setScanCompletedHandler([this] { return matchCache->clearAll(); });
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 4);

    const RequestList list{request(u"skip"_s, songTitle(1), u"Band"_s, 3),
                           request(u"pick"_s, songTitle(2), u"Band"_s, 2),
                           request(u"incl"_s, songTitle(3), u"Band"_s, 1)};
    // Opens the event, handles its list, closes it; what it showed.
    const auto openedAndClosed = [&] {
        RequestFeed through;
        auto workspace = open(event(), through);
        workspace->startListening();
        deliver(workspace, list, &through);
        workspace->stopListening();
        return workspace;
    };
    auto first = openedAndClosed();
    const SongMatch& toPick = first->songMatches()[1];
    ASSERT_EQ(toPick.potentialMatches.size(), 2);
    const QString picked = toPick.potentialMatches[1].filePath;
    const QString other = toPick.potentialMatches[0].filePath;
    first->toggleSkip(u"skip"_s);
    first->selectFile(toPick.potentialMatches[1], u"pick"_s);
    first->toggleSkip(u"incl"_s);
    first->toggleSkip(u"incl"_s);
    first.reset();

    const QString aside = home.path() + u"/aside"_s;
    ASSERT_TRUE(QDir().mkpath(aside));
    const QStringList leaving{songPath(songTitle(1)), picked, songPath(songTitle(3))};
    const auto moveAll = [&](bool out) {
        for (const QString& path : leaving) {
            const QString away = aside + u'/' + QFileInfo(path).fileName();
            ASSERT_TRUE(out ? QFile::rename(path, away) : QFile::rename(away, path));
        }
    };
    moveAll(true);
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 1);
    EXPECT_EQ(rowsOf(openedAndClosed()->songMatches()),
              "skip:0:-:skipped, pick:1:" + QFileInfo(other).fileName().toStdString() + ", incl:0:-")
        << "while the files are gone";

    moveAll(false);
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 4);
    const std::string expected = "skip:1:-:skipped, pick:2:" + QFileInfo(picked).fileName().toStdString() +
                                 ", incl:1:Band - Crimson Tide.mp3";
    const auto exported = [](const QList<SongMatch>& matches) {
        QStringList names;
        for (const MusicLibraryFile& file : PlaylistExportService::chosenFiles(matches))
            names.append(file.fileName);
        return names.join(u", "_s).toStdString();
    };
    const std::string expectedExport =
        QFileInfo(picked).fileName().toStdString() + ", Band - Crimson Tide.mp3";
    {
        const auto back = openedAndClosed();
        EXPECT_EQ(rowsOf(back->songMatches()), expected) << "once the files are back";
        EXPECT_EQ(exported(back->songMatches()), expectedExport);
    }
    restartMatchCache();
    const auto restarted = openedAndClosed();
    EXPECT_EQ(rowsOf(restarted->songMatches()), expected) << "after a restart";
    EXPECT_EQ(exported(restarted->songMatches()), expectedExport);
}

// Ordering by requests takes each request's first match, passes over requests without one and
// drops matches of other requests.
TEST(OrderMatchesByRequests, FollowsTheRequestsAndDropsStrangers) {
    const RequestItem a = request(u"a"_s, u"A"_s, u"X"_s, 1);
    const RequestItem b = request(u"b"_s, u"B"_s, u"X"_s, 2);
    const RequestItem c = request(u"c"_s, u"C"_s, u"X"_s, 3);
    const RequestItem stranger = request(u"s"_s, u"S"_s, u"X"_s, 4);
    SongMatch firstB(b, {}, std::nullopt, true);
    SongMatch secondB(b, {}, std::nullopt, false);
    const QList<SongMatch> ordered = EventDetailViewModel::orderMatchesByRequests(
        {c, b, a}, {SongMatch(stranger, {}), firstB, SongMatch(c, {}), secondB});
    EXPECT_EQ(matchIds(ordered), (QStringList{u"c"_s, u"b"_s}));
    EXPECT_TRUE(ordered[1].isSkipped);
}
