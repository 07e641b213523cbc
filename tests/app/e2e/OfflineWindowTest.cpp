// The window over a database that goes away and comes back, on a real display: the header
// says the database is offline while it is, what was last received (or kept in the
// persistent cache) stays on screen, and the way back shows only consistent lists.
#include "app/DetailView.h"
#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "platform/settings/UserDefaults.h"
#include "platform/style/Look.h"
#include "tests/app/fixtures/ScreensFixture.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/platform/firestore/fixtures/ConnectionRelay.h"
#include "tests/platform/firestore/fixtures/PrivateEmulator.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

const QString eventId = u"OFFL22"_s;

// Writes the DJ's event and its requests straight into the database, as the backend and
// the guests would.
void seed(const QString& endpoint, const QString& uid, const QStringList& requestIds) {
    firestore::ClientSettings settings;
    settings.projectId = devstack::projectId().toStdString();
    settings.endpoint = endpoint.toStdString();
    settings.useTls = false;
    settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
    settings.tokenSource = [](firestore::TokenCallback callback) { callback(std::string("owner")); };
    firestore::Client owner(std::move(settings));
    const std::string event = "events/" + eventId.toStdString();
    std::vector<firestore::Write> writes{firestore::Write::set(
        event, firestore::MapValue{{"ownerUid", uid.toStdString()},
                                   {"name", "Harbour Lights Gala"},
                                   {"cleanOnly", false},
                                   {"createdAt", firestore::Timestamp{1'780'000'000, 0}}})};
    int score = 10;
    for (const QString& id : requestIds) {
        writes.push_back(firestore::Write::set(
            event + "/requests/" + id.toStdString(),
            firestore::MapValue{{"title", "Song " + id.toStdString()},
                                {"artist", "Mira Vale"},
                                {"score", score--},
                                {"createdAt", firestore::Timestamp{1'780'000'100, 0}}}));
    }
    std::optional<firestore::Result<void>> outcome;
    owner.commit(std::move(writes), [&](firestore::Result<void> result) { outcome = result; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().message;
}

// One start of the program's window: its state over the relay, with the persistent cache.
struct Window {
    Window(const std::shared_ptr<auth::AuthClient>& auth, const QString& endpoint, const QString& cache,
           const QString& home)
        : stateFixture(auth) {
        stateFixture.projectId = devstack::projectId();
        stateFixture.firestoreEndpoint = endpoint;
        stateFixture.cacheDirectory = cache;
        state = stateFixture.makeState();
        appleAuth = std::make_unique<AppleAuth>(AppleAuth::Settings{}, AppleAuth::Services{auth.get()});
        defaults = std::make_unique<settings::UserDefaults>(home + u"/library-defaults.json"_s);
        // A music folder, so that the first-run setup stays closed.
        QDir().mkpath(home + u"/Music"_s);
        defaults->setStringArray(u"music_directories"_s, {home + u"/Music"_s});
        preferences = std::make_unique<UserPreferences>(*defaults, home);
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, home + u"/app"_s);
        subsystems = std::make_unique<ScreensFixture>(*state, *scanner, *defaults, home + u"/app"_s,
                                                      ScreensFixture::Options{});
        view = std::make_unique<MainWindowView>(
            MainWindowView::Dependencies{*state, *appleAuth, *preferences, *scanner, subsystems->screens,
                                         QUrl(u"https://velmor.example"_s)});
        view->setWindowTitle(u"Velmor DJ Host"_s);
        view->resize(1200, 780);
        view->show();
    }

    SignedInLayout* layout() const { return view->signedInLayout(); }
    QWidget* badge() const { return layout() ? layout()->detail()->offlineBadge() : nullptr; }
    EventDetailView* workspace() const {
        return layout() ? qobject_cast<EventDetailView*>(layout()->detail()->content()) : nullptr;
    }
    qsizetype requestsShown() const { return workspace() ? workspace()->viewModel()->requests().size() : -1; }
    bool opensEvent() {
        if (!waitUntil([&] { return layout() && !state->myEvents().isEmpty(); }, 30s))
            return false;
        state->setSidebarSelection(SidebarItem::event(eventId));
        return waitUntil([&] { return workspace() != nullptr; });
    }

    StateFixture stateFixture;
    std::unique_ptr<MacAppState> state;
    std::unique_ptr<AppleAuth> appleAuth;
    std::unique_ptr<settings::UserDefaults> defaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;
    std::unique_ptr<ScreensFixture> subsystems;
    std::unique_ptr<MainWindowView> view;
};

// Saved for a look when VELMOR_SCREENSHOTS_DIR names a folder.
void shoot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOTS_DIR");
    QApplication::processEvents();
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name), "PNG")) << name.toStdString();
    }
}

} // namespace

TEST(OfflineWindow, OfflineWhileDownNeverAnEmptyQueue) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        QDir().mkpath(home.filePath(QString::fromLatin1(name)));
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    }
    style::applyDarkAppearance(*qApp);
    PrivateEmulator emulator(101);
    ASSERT_TRUE(emulator.start());
    ASSERT_TRUE(emulator.waitUntilServing());
    // The window reaches the database through a relay: the test decides when it gets back.
    ConnectionRelay relay(emulator.endpoint().section(u':', -1).toInt());
    const QString relayed = u"127.0.0.1:"_s + QString::number(relay.port());

    AuthFixture authFixture;
    const QString subject = u"offline-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));
    const QString uid = authFixture.auth->currentUser()->uid;
    seed(emulator.endpoint(), uid, {u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s});
    const QString cache = home.filePath(u"cache"_s);

    {
        // Online: the event and its five requests.
        Window window(authFixture.auth, relayed, cache, home.filePath(u"HOME"_s));
        ASSERT_TRUE(window.opensEvent());
        ASSERT_TRUE(waitUntil([&] { return window.requestsShown() == 5; }));
        EXPECT_FALSE(window.badge()->isVisible());

        // The database goes away: the header says so, the queue stays as it was.
        relay.setRefusing(true);
        emulator.kill();
        ASSERT_TRUE(waitUntil([&] { return window.state->isDatabaseOffline(); }, 30s));
        EXPECT_TRUE(window.badge()->isVisible());
        EXPECT_EQ(window.requestsShown(), 5);
        EXPECT_EQ(window.state->myEvents().size(), 1);
        shoot(window.view.get(), u"offline-while-running.png"_s);
    }

    // A start while the database is out of reach shows what the persistent cache kept.
    Window window(authFixture.auth, relayed, cache, home.filePath(u"HOME"_s));
    ASSERT_TRUE(window.opensEvent()) << "the DJ's events come from the cache";
    ASSERT_TRUE(waitUntil([&] { return window.requestsShown() == 5; }));
    ASSERT_TRUE(waitUntil([&] { return window.state->isDatabaseOffline(); }, 30s));
    EXPECT_TRUE(window.badge()->isVisible());
    shoot(window.view.get(), u"offline-at-start.png"_s);

    // The records are kept only while they exist: the window's end runs the event loop.
    const QObject recording;
    std::vector<qsizetype> shown;
    EventDetailViewModel* model = window.workspace()->viewModel().get();
    QObject::connect(model, &EventDetailViewModel::requestsChanged, &recording,
                     [&] { shown.push_back(model->requests().size()); });
    std::vector<qsizetype> events;
    QObject::connect(window.state.get(), &MacAppState::myEventsChanged, &recording,
                     [&] { events.push_back(window.state->myEvents().size()); });

    // The database restarts with other requests: the queue goes from the kept list straight
    // to the new one, and the header clears.
    ASSERT_TRUE(emulator.start());
    ASSERT_TRUE(emulator.waitUntilServing());
    seed(emulator.endpoint(), uid, {u"r1"_s, u"r2"_s, u"r6"_s});
    relay.setRefusing(false);
    // The client comes back once its channel reconnects (within seconds), unless the restarted
    // database drops its first streams: then up to a backoff away (60 s and half of it as jitter).
    ASSERT_TRUE(waitUntil([&] { return !window.state->isDatabaseOffline(); }, 120s));
    ASSERT_TRUE(waitUntil([&] { return window.requestsShown() == 3; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return model->songMatches().size() == 3 && !model->isMatching(); }));
    EXPECT_FALSE(window.badge()->isVisible());
    EXPECT_EQ(model, window.workspace()->viewModel().get()) << "the same workspace throughout";
    QStringList ids;
    for (const RequestItem& request : model->requests())
        ids.append(request.id);
    EXPECT_EQ(ids, (QStringList{u"r1"_s, u"r2"_s, u"r6"_s}));
    for (const qsizetype count : shown)
        EXPECT_TRUE(count == 5 || count == 3) << "a list that was no state of the database: " << count;
    for (const qsizetype count : events)
        EXPECT_EQ(count, 1) << "the events never went empty";
    shoot(window.view.get(), u"back-online.png"_s);
}
