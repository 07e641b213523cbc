/*
 * Builds a test workspace in a temporary home: three library files, a test library, saved-choice
 * and match-cache actors, and an event view model wired to them and to a request feed. Tests push
 * lists through send and wait on the view model's state. makeView builds a screen over that same
 * view model. The destructor stops listening, then waits for other holders of the view model and
 * for pending cache writes. Only after that is the home, the first member, destroyed.
 */
#include "tests/wsscreens/ScreenFixture.h"

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace velmor::test {

ScreenFixture::ScreenFixture(Event e, const std::function<void(QList<MusicLibraryFile>&)>& adjustFiles,
                             FirestoreService* service)
    : event(std::move(e)) {
    const QString music = home.musicFolder();
    files = {libraryFile(music, u"Band - Alpha Storm.mp3"_s, u"Alpha Storm"_s, u"Band"_s),
             libraryFile(music, u"Band - Alpha Storm (Live).mp3"_s, u"Alpha Storm Live"_s, u"Band"_s),
             libraryFile(music, u"Crew - Night Drive.mp3"_s, u"Night Drive"_s, u"Crew"_s)};
    // Only the first file has an album and only the third a bpm, so tests can tell the files apart
    // by metadata.
    files[0].album = u"Storms"_s;
    files[2].bpm = 124;
    // Tests may change the list here, before the library is built from it.
    if (adjustFiles)
        adjustFiles(files);
    library = std::make_unique<TestLibrary>(home.path(), files);
    // The saved choices write to the library's defaults, so the library must exist first.
    savedChoices = std::make_unique<UserDefaultsActor>(library->defaults);
    matchCache = std::make_unique<MatchCacheActor>(home.path() + u"/app/MatchCache"_s);
    EventDetailViewModel::Collaborators collaborators;
    collaborators.service = service;
    collaborators.scanner = &library->scanner;
    collaborators.matchCache = matchCache.get();
    collaborators.savedChoices = savedChoices.get();
    collaborators.filePanel = &filePanel;
    // The view model reads from the feed's source, and send pushes into the same feed.
    collaborators.requestStream = feed.source();
    viewModel = EventDetailViewModel::create(event, std::move(collaborators));
}

ScreenFixture::~ScreenFixture() {
    viewModel->stopListening();
    // Waits up to two seconds until the fixture holds the only reference, so no view or task still
    // uses the view model.
    spinUntil([&] { return viewModel.use_count() == 1; }, 2s);
    // Blocks until queued cache writes finish, while the temporary home still exists.
    QCoro::waitFor(matchCache->waitForPendingWrites());
}

bool ScreenFixture::send(RequestList list, qsizetype matches) {
    feed.send(std::move(list));
    // Both conditions are needed, since the count can already equal `matches` while matching still
    // runs. Returns spinUntil's result.
    return spinUntil([&] { return viewModel->songMatches().size() == matches && !viewModel->isMatching(); });
}

std::unique_ptr<EventDetailView> ScreenFixture::makeView(std::function<FirestoreService&()> service) {
    EventDetailViewEnvironment environment;
    environment.service = std::move(service);
    // Without a service from the test, any call for one aborts the process, so an unexpected write
    // ends the run at once.
    if (!environment.service) {
        environment.service = []() -> FirestoreService& {
            // These screens are never asked to write.
            std::abort();
        };
    }
    // Deletions are only recorded in deletedEvents, for the test to inspect.
    environment.deleteEvent = [this](const Event& e) { deletedEvents.append(e); };
    environment.joinPageBaseAddress = QString::fromUtf16(joinBase);
    environment.savePanel = savePanel;
    environment.network = nullptr;
    return std::make_unique<EventDetailView>(event, viewModel, std::move(environment));
}

} // namespace velmor::test
