// The whole program in this process on a real display: its start-up over the test stack,
// the web sign-in through the stand-in and the second process, the first-run setup, and
// events created and deleted from the window.
#include "AudioFixtures.h"
#include "app/AllEventsView.h"
#include "app/CreateEventSheet.h"
#include "app/DetailView.h"
#include "app/EventCard.h"
#include "app/MainWindow.h"
#include "app/SidebarView.h"
#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "app/VelmorDJHostApp.h"
#include "appstate/HostedServices.h"
#include "appstate/MacAppState.h"
#include "library/UserPreferences.h"
#include "library/setup/ScanningView.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupCompleteView.h"
#include "library/setup/SetupView.h"
#include "platform/style/Look.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "tests/support/SessionFixtures.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventHeaderView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Answers the next folder panel with the folder, as the DJ picking it would.
void answerFolderPanel(const QString& folder) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        poll->stop();
        poll->deleteLater();
        panel->setDirectory(folder);
        QMetaObject::invokeMethod(panel, "accept");
    });
    poll->start();
}

QList<EventCard*> gridCards(SignedInLayout* layout) {
    auto* all = qobject_cast<AllEventsView*>(layout->detail()->content());
    return all ? all->findChildren<EventCard*>() : QList<EventCard*>{};
}

bool gridShows(SignedInLayout* layout, const QString& name) {
    for (EventCard* card : gridCards(layout)) {
        if (card->event().name == name)
            return true;
    }
    return false;
}

bool sidebarShows(SignedInLayout* layout, const QString& name) {
    QListWidget* list = layout->sidebar()->list();
    for (int i = 0; i < list->count(); ++i) {
        // An event's row is a widget of its own; the item carries the name for screen readers.
        if (list->item(i)->data(Qt::AccessibleTextRole).toString() == name)
            return true;
    }
    return false;
}

std::optional<Event> eventNamed(const MacAppState& state, const QString& name) {
    for (const Event& e : state.myEvents()) {
        if (e.name == name)
            return e;
    }
    return std::nullopt;
}

} // namespace

// Launch, web sign-in, first-run scan of a folder, events made with Ctrl+N shown in the
// sidebar and the grid, then one soft-deleted from its workspace and gone from both.
TEST(ShellEndToEnd, SignInSetupCreateAndDeleteEvents) {
    // A home of its own: settings, caches, the keyring and the instance socket.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    }
    PrivateRuntimeDir runtime;
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    qputenv("VELMOR_CONFIG", QFile::encodeName(writeStackConfigFile(home.path())));
    // Stands in for the desktop's web browser: the program's "open this address" lands here.
    StandInBrowser browser;
    browser.appleSubject = u"e2e-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    int opened = 0;

    QApplication::setApplicationName(u"Velmor DJ Host"_s);
    QApplication::setOrganizationDomain(u"Halvorn.Pelbrook.Mac"_s);
    style::applyDarkAppearance(*qApp);
    auto app = std::make_unique<VelmorDJHostApp>();
    app->hostedServices().setBrowserOpener([&](const QUrl& url) {
        ++opened;
        return browser.open(url);
    });
    app->start();
    MainWindow* window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    MacAppState& state = MacAppState::shared();

    // Signed out: the sign-in screen; its button goes through the browser and the second process.
    SignInRequiredView* signIn = window->view()->signInScreen();
    ASSERT_NE(signIn, nullptr);
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.isSignedIn(); }, std::chrono::seconds(30)));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(browser.lastForwarderExit, 0) << "the callback came through the second process";
    ASSERT_TRUE(waitUntil([&] { return window->view()->signedInLayout() != nullptr; }));
    SignedInLayout* layout = window->view()->signedInLayout();

    // No music folder yet: the first-run setup opens; the DJ picks a folder of real files.
    ASSERT_TRUE(waitUntil([&] { return layout->setupSheet() != nullptr; }));
    auto* setup = qobject_cast<SetupView*>(layout->setupSheet());
    ASSERT_NE(setup, nullptr);
    const QString music = home.filePath(u"HOME/DJ Library"_s);
    QDir().mkpath(music);
    ASSERT_TRUE(
        fixtures::writeAudio(QFile::encodeName(music + u"/First Dance.mp3"_s), fixtures::AudioKind::mp3));
    ASSERT_TRUE(
        fixtures::writeAudio(QFile::encodeName(music + u"/Last Call.flac"_s), fixtures::AudioKind::flac));
    answerFolderPanel(music);
    QTest::mouseClick(setup->selectDirectoryView()->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return setup->step() == SetupView::Step::complete; }, std::chrono::seconds(30)));
    EXPECT_EQ(setup->completeView()->countLine()->text(), u"Found 2 tracks in your library"_s);
    EXPECT_EQ(UserPreferences::shared().musicDirectories(), QList<QUrl>{QUrl::fromLocalFile(music)});
    QTest::mouseClick(setup->completeView()->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return layout->setupSheet() == nullptr; }));

    // Ctrl+N, a name, Create: the event lands in the sidebar and the grid.
    struct NewEvent {
        QString name;
        QString type; // empty: none
        bool cleanOnly;
    };
    const QList<NewEvent> events{{u"Sarah & Tom's Wedding"_s, u"Wedding"_s, true},
                                 {u"Lincoln High Prom 2026"_s, u"School Dance"_s, true},
                                 {u"Friday Night Rooftop"_s, {}, false}};
    for (const NewEvent& e : events) {
        SCOPED_TRACE(e.name.toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return layout->createEventSheet() != nullptr; }));
        auto* sheet = qobject_cast<CreateEventSheet*>(layout->createEventSheet());
        ASSERT_NE(sheet, nullptr);
        QTest::keyClicks(sheet->nameField(), e.name);
        if (!e.type.isEmpty())
            sheet->typePicker()->setCurrentIndex(sheet->typePicker()->findText(e.type));
        if (sheet->cleanOnly() != e.cleanOnly)
            sheet->cleanOnlySwitch()->click();
        ASSERT_TRUE(sheet->createButton()->isEnabled());
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return eventNamed(state, e.name).has_value(); }))
            << state.errorMessage().value_or(QString()).toStdString();
        const Event made = *eventNamed(state, e.name);
        EXPECT_EQ(made.cleanOnly, e.cleanOnly);
        EXPECT_EQ(made.eventType.value_or(QString()), e.type);
        EXPECT_TRUE(waitUntil([&] { return layout->createEventSheet() == nullptr; })) << "the sheet closes";
        EXPECT_TRUE(waitUntil([&] { return sidebarShows(layout, e.name); }));
        EXPECT_EQ(state.sidebarSelection(), std::optional(SidebarItem::event(made.id)))
            << "the new event is opened";
    }
    state.setSidebarSelection(SidebarItem::allEvents());
    for (const NewEvent& e : events)
        EXPECT_TRUE(waitUntil([&] { return gridShows(layout, e.name); })) << e.name.toStdString();

    // Open the last event from its card, delete it from its workspace and confirm.
    const QString doomedName = events.last().name;
    const Event doomed = *eventNamed(state, doomedName);
    EventCard* card = nullptr;
    for (EventCard* c : gridCards(layout))
        card = c->event().id == doomed.id ? c : card;
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    // The pane's current screen (screens it replaced may not be deleted yet).
    const auto openWorkspace = [&] { return qobject_cast<EventDetailView*>(layout->detail()->content()); };
    ASSERT_TRUE(waitUntil([&] { return openWorkspace() && openWorkspace()->event().id == doomed.id; }));
    EventDetailView* workspace = openWorkspace();
    QTest::mouseClick(workspace->header()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->header()->deleteConfirmation() != nullptr; }));
    QMessageBox* confirm = workspace->header()->deleteConfirmation();
    EXPECT_TRUE(confirm->informativeText().contains(doomedName));
    auto* remove = confirm->findChild<QPushButton*>(u"confirmDelete"_s);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return !eventNamed(state, doomedName).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return !sidebarShows(layout, doomedName); }));
    EXPECT_EQ(state.sidebarSelection(), std::optional(SidebarItem::allEvents())) << "back to the grid";
    EXPECT_TRUE(
        waitUntil([&] { return !gridShows(layout, doomedName) && gridShows(layout, events[0].name); }));
    EXPECT_EQ(gridCards(layout).size(), events.size() - 1);

    // Soft: the document stays, without its owner.
    const QUrl document(u"http://"_s + devstack::firestoreHost() + u"/v1/projects/"_s +
                        devstack::projectId() + u"/databases/(default)/documents/events/"_s + doomed.id);
    const HttpResponse reply = httpCall("GET", document, {}, {{"Authorization", "Bearer owner"}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject fields = reply.json().object().value(u"fields"_s).toObject();
    EXPECT_EQ(fields.value(u"name"_s).toObject().value(u"stringValue"_s).toString(), doomedName);
    EXPECT_FALSE(fields.contains(u"ownerUid"_s));

    window->close();
}
