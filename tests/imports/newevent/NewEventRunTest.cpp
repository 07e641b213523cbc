// The run behind "Create Event" on the local stack: the event made from the form, the
// playlist's tracks submitted into it, the event selected; and what a cancel, a failure, a
// second press or a retry of lost tracks leaves.
#include "backend/FirestoreService.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/ImportPlaylistSheet.h"
#include "imports/NewEventFormView.h"
#include "imports/NewEventImportViewModel.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Card.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/imports/fixtures/TcpRelay.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/support/DevStack.h"
#include "tests/support/RunTask.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The Apple Music sheet with the generated playlist of n tracks loaded and the form filled.
std::unique_ptr<ImportPlaylistSheet> loadedSheet(NewEventSheetFixture& f, int tracks,
                                                 const QString& name = u"Garden Party"_s) {
    auto sheet = std::make_unique<ImportPlaylistSheet>(f.stack.state(), f.sources);
    sheet->show();
    QTest::keyClicks(sheet->linkField(), appleMusicLink(tracks));
    QTest::mouseClick(sheet->loadButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20s));
    QLineEdit* field = sheet->eventForm()->nameField();
    field->selectAll();
    if (name.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, name);
    return sheet;
}

// The join code of the event the run logged as created ("✅ Created event: <name> with ID: <code>").
QString createdId(const QStringList& lines) {
    static const QRegularExpression created(u"^✅ Created event: .* with ID: (\\S+)$"_s);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = created.match(line);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// The run's own lines, without those of the state's listeners.
QStringList runLines(const QStringList& lines) {
    static const QRegularExpression ofTheRun(
        u"^(✅ (Created event|Success|Imported)|📤 Submitting|⚠️ (Import|Rate)|❌|   Error details|📊)"_s);
    return lines.filter(ofTheRun);
}

// Presses Import and waits for the run to end; the join code of the event it created, none
// when it did not end in time.
std::optional<QString> importToTheEnd(ImportPlaylistSheet& sheet) {
    LogCapture log;
    QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
    if (!waitUntil([&] { return !sheet.model().isImporting(); }, 40s))
        return std::nullopt;
    return createdId(log.lines());
}

// Presses Import with the first `refused` submissions refused and waits for the run to end;
// the join code of the event it created (empty when it did not end in time).
QString importLosing(NewEventSheetFixture& f, ImportPlaylistSheet& sheet, int refused, LogCapture& log) {
    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, refused);
    QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
    if (!waitUntil([&] { return !sheet.model().isImporting(); }, 40s))
        return {};
    return createdId(log.linesSoFar());
}

bool logged(LogCapture& log, const QString& line) {
    return waitUntil([&] { return log.linesSoFar().contains(line); }, 20s);
}

bool shown(QWidget* widget) {
    return widget->isVisibleTo(widget->window());
}

} // namespace

// A typed name (blanks at either end and inside kept), a type and clean-only make one event
// of the signed-in DJ; a second press meanwhile makes none; its three tracks land in
// playlist order as suggested imports with their artwork; then the event is selected in
// the sidebar and the sheet closes.
TEST(NewEventRun, CreatesTheEventFillsItInOrderAndSelectsIt) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 3, u"  Garden  Party "_s);
    QComboBox* type = sheet->eventForm()->typePicker();
    type->setCurrentIndex(type->findText(u"Wedding"_s));
    sheet->eventForm()->cleanOnlySwitch()->click();
    QList<int> progress;
    QObject::connect(&sheet->model(), &PlaylistImportViewModel::importProgressChanged,
                     [&] { progress.append(sheet->model().importProgress()); });

    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->model().isImporting()) << "busy at once, before the event exists";
    EXPECT_EQ(sheet->importButton()->text(), u"Creating event 0/3..."_s);
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    sheet->model().startImport();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    const QStringList lines = runLines(log.lines());
    const QString id = createdId(lines);
    ASSERT_EQ(id.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"✅ Created event:"_s).size(), 1) << "one event for two presses";
    EXPECT_EQ(lines.first(), u"✅ Created event:   Garden  Party  with ID: "_s + id);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({u"📊 Import complete: 3 succeeded, 0 failed out of 3 total"_s,
                           u"✅ Imported 3 songs to event   Garden  Party "_s}));
    const std::optional<StoredEvent> stored = f.stack.storedEvent(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, u"  Garden  Party "_s);
    EXPECT_TRUE(stored->cleanOnly);
    EXPECT_EQ(stored->eventType, u"Wedding"_s);
    EXPECT_EQ(stored->ownerUid, f.stack.uid());

    const QList<StoredRequest> requests = f.stack.storedRequests(id);
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString n = QString::number(i + 1);
        EXPECT_EQ(requests[i].title, u"Generated Song "_s + n);
        EXPECT_EQ(requests[i].artist, u"Generated Artist "_s + n);
        EXPECT_EQ(requests[i].notes, u"Suggested By Event DJ"_s);
        EXPECT_EQ(requests[i].artworkURL,
                  u"https://is1-ssl.mzstatic.example/image/gen00000"_s + n + u"/200x200bb.jpg"_s);
        EXPECT_TRUE(requests[i].isPlaylistImport);
    }
    EXPECT_EQ(progress, QList<int>({1, 2, 3}));
    ASSERT_TRUE(f.stack.state().selectedEvent().has_value());
    EXPECT_EQ(f.stack.state().selectedEvent()->id, id);
    EXPECT_EQ(f.stack.state().sidebarSelection(), std::optional(SidebarItem::event(id)));
}

// Without an Apple ID the event cannot be made: the sheet says so and is idle again, with
// its playlist and form; nothing was created or submitted.
TEST(NewEventRun, AnonymousUserIsAskedToSignIn) {
    NewEventSheetFixture f(NewEventStack::User::anonymous);
    auto sheet = loadedSheet(f, 2);
    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().isImporting(); }, 20s));
    ASSERT_TRUE(shown(sheet->errorRow()));
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"Failed to import playlist: Authentication required. Please sign in with Apple to create events."_s);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(shown(sheet->card()));
    EXPECT_EQ(sheet->eventForm()->nameField()->text(), u"Garden Party"_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Create Event"_s);
    EXPECT_TRUE(sheet->importButton()->isEnabled()) << "the DJ can try again";
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
    EXPECT_EQ(sheet->model().importProgress(), 0);
    EXPECT_TRUE(runLines(log.lines()).isEmpty()) << "a failed creation writes no log line";
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// A cancel in the pause after the first track: "Import cancelled" at once and the sheet
// idle; the run stops before the next track, and the error row then names the event that
// stays, with the one song written, unselected.
TEST(NewEventRun, CancelDuringPauseKeepsTheEventUnselected) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 3);
    PlaylistImportViewModel& model = sheet->model();
    QString cancelText;
    QObject::connect(&model, &PlaylistImportViewModel::importProgressChanged, sheet.get(), [&] {
        if (model.importProgress() != 1)
            return;
        QTimer::singleShot(150, sheet.get(), [&] {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            cancelText = sheet->errorLabel()->text();
            EXPECT_FALSE(model.isImporting());
            EXPECT_FALSE(model.hasImportTask());
            EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
        });
    });

    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(logged(log, u"⚠️ Import cancelled by user"_s));
    EXPECT_EQ(cancelText, u"Import cancelled"_s);
    const QStringList lines = runLines(log.lines());
    const QString id = createdId(lines);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({u"❌ Unexpected error for track 'Generated Song 1': CancellationError()"_s,
                           u"   Error details: The operation was cancelled."_s,
                           u"⚠️ Import cancelled by user"_s}));
    EXPECT_TRUE(lines.filter(u"📊"_s).isEmpty()) << "no summary";
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"Import cancelled. The event 'Garden Party' was created with 1 of 3 songs; it stays in your events."_s);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    EXPECT_EQ(f.stack.storedRequests(id).size(), 1);
    EXPECT_TRUE(f.stack.storedEvent(id).has_value());
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
    EXPECT_EQ(f.stack.state().sidebarSelection(), std::optional(SidebarItem::allEvents()));
}

// A cancel while the event is being made: the event is still made and logged, then the
// run stops at its first track, before any submission.
TEST(NewEventRun, CancelDuringCreationStopsBeforeAnyTrack) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 3);
    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->errorLabel()->text(), u"Import cancelled"_s);
    EXPECT_FALSE(sheet->model().isImporting());
    ASSERT_TRUE(logged(log, u"⚠️ Import cancelled by user"_s));
    const QStringList lines = runLines(log.lines());
    const QString id = createdId(lines);
    EXPECT_EQ(lines, QStringList({u"✅ Created event: Garden Party with ID: "_s + id,
                                  u"⚠️ Import cancelled by user"_s}));
    EXPECT_TRUE(f.stack.storedEvent(id).has_value());
    EXPECT_TRUE(f.stack.storedRequests(id).isEmpty());
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"Import cancelled. The event 'Garden Party' was created with 0 of 3 songs; it stays in your events."_s);
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// A cancel while the last track is in flight is honoured: that track still lands, but the
// sheet stays open saying so, and the event is not selected.
TEST(NewEventRun, CancelDuringTheLastTrackKeepsTheSheetOpen) {
    TcpRelay functions(devstack::functionsHost());
    NewEventSheetFixture f(NewEventStack::User::apple, functions.host());
    auto sheet = loadedSheet(f, 2);
    PlaylistImportViewModel& model = sheet->model();
    QObject::connect(&model, &PlaylistImportViewModel::importProgressChanged, sheet.get(), [&] {
        if (model.importProgress() == 1)
            functions.hold();
    });

    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return functions.isHoldingData(); }, 20s));
    EXPECT_TRUE(
        log.linesSoFar().contains(u"📤 Submitting track 2/2: 'Generated Song 2' by Generated Artist 2"_s));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    functions.release();
    ASSERT_TRUE(logged(log, u"⚠️ Import cancelled by user"_s));
    const QStringList lines = runLines(log.lines());
    const QString id = createdId(lines);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({u"✅ Success! (2 succeeded, 0 failed)"_s, u"⚠️ Import cancelled by user"_s}));
    QTest::qWait(100);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"Import cancelled. The event 'Garden Party' was created with 2 of 2 songs; it stays in your events."_s);
    EXPECT_EQ(f.stack.storedRequests(id).size(), 2);
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// A run cancelled during its creation and still winding down never resets a newer run:
// while the newer one goes, "Create Event" stays disabled and Cancel still cancels; the
// newer run completes and selects its own event.
TEST(NewEventRun, CancelledRunNeverResetsANewerOne) {
    TcpRelay functions(devstack::functionsHost());
    NewEventSheetFixture f(NewEventStack::User::apple, functions.host());
    auto sheet = loadedSheet(f, 1);
    PlaylistImportViewModel& model = sheet->model();
    // The newer run's submission waits in the relay until the older run has wound down.
    functions.hold();
    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->importButton()->isEnabled());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(logged(log, u"⚠️ Import cancelled by user"_s));
    ASSERT_TRUE(waitUntil([&] { return functions.isHoldingData(); }, 20s));
    EXPECT_TRUE(model.isImporting());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel Import"_s);
    EXPECT_FALSE(shown(sheet->errorRow())) << "the newer run cleared the row; the older one leaves it";

    functions.release();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 20s));
    const QStringList created = runLines(log.lines()).filter(u"✅ Created event:"_s);
    ASSERT_EQ(created.size(), 2);
    ASSERT_TRUE(f.stack.state().selectedEvent().has_value());
    const QString newer = f.stack.state().selectedEvent()->id;
    EXPECT_EQ(f.stack.storedRequests(newer).size(), 1);
    const QString older = createdId(created.filter(QRegularExpression(u"ID: (?!"_s + newer + u")"_s)));
    EXPECT_TRUE(f.stack.storedRequests(older).isEmpty());
}

// Every submission failing (the callable gone) is no success: the sheet stays open and
// says the event was made, which stays, with none of its tracks, and why the last failed.
TEST(NewEventRun, EveryTrackFailingNamesTheEventThatStays) {
    TcpRelay functions(devstack::functionsHost());
    NewEventSheetFixture f(NewEventStack::User::apple, functions.host());
    auto sheet = loadedSheet(f, 2);
    functions.stop();
    const std::optional<QString> id = importToTheEnd(*sheet);
    ASSERT_TRUE(id);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"The event 'Garden Party' was created, but 2 of 2 tracks failed to import: Could not connect to the "
        u"server; it stays in your events."_s);
    EXPECT_TRUE(f.stack.storedEvent(*id).has_value());
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// Some submissions refused is no success either: the sheet stays open and says the event was
// made with the tracks that went in, and which did not; the event stays, unselected.
TEST(NewEventRun, TracksLostOnTheWayAreNamedWithTheEventThatStays) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 3);
    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 2);
    const std::optional<QString> id = importToTheEnd(*sheet);
    ASSERT_TRUE(id);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"The event 'Garden Party' was created: 1 of 3 tracks added; 2 failed to import ('Generated Song "
        u"1', 'Generated Song 2'): This event is closed. It stays in your events."_s);
    EXPECT_EQ(f.stack.storedRequests(*id).size(), 1);
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// Nothing that outlives the sheet touches it: a slow load and a cancelled run still in
// flight when it is destroyed end without it, and select nothing.
TEST(NewEventRun, WorkOutlivingTheSheetLeavesItAlone) {
    TcpRelay functions(devstack::functionsHost());
    NewEventSheetFixture f(NewEventStack::User::apple, functions.host());
    f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 600)});
    auto sheet = loadedSheet(f, 2);
    LogCapture log;
    functions.hold();
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return functions.isHoldingData(); }, 20s));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    sheet->linkModel().setPlaylistURL(u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
    sheet->linkModel().loadPlaylist();
    ASSERT_TRUE(sheet->model().isLoading());
    sheet.reset();
    functions.release();
    ASSERT_TRUE(logged(log, u"⚠️ Import cancelled by user"_s));
    QTest::qWait(800);
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());
}

// A run that lost tracks leaves its event for the next: each retry adds only the tracks
// still missing to that event, and creates none (a retry cancelled after its first track
// leaves the rest to the next); once all are in, the event is selected and the sheet
// closes. Every track is in the one event once.
TEST(NewEventRun, RetryAddsTheLostTracksToTheSameEvent) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 5);
    PlaylistImportViewModel& model = sheet->model();
    LogCapture log;
    const QString id = importLosing(f, *sheet, 4, log);
    ASSERT_EQ(id.size(), 6);
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"The event 'Garden Party' was created: 1 of 5 tracks added; 4 failed to import ('Generated Song 1', "
        u"'Generated Song 2', 'Generated Song 3' and 1 more): This event is closed. It stays in your events."_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Retry 4 Failed Tracks"_s);

    const QMetaObject::Connection cancelling =
        QObject::connect(&model, &PlaylistImportViewModel::importProgressChanged, sheet.get(), [&] {
            if (model.importProgress() == 1)
                QTimer::singleShot(150, sheet.get(), [&] { sheet->cancelButton()->click(); });
        });
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->importButton()->text(), u"Retrying 0/4..."_s);
    const QString cancelled =
        u"Import cancelled. The event 'Garden Party' was created with 2 of 5 songs; it stays in your events."_s;
    ASSERT_TRUE(waitUntil([&] { return sheet->errorLabel()->text() == cancelled; }, 20s))
        << sheet->errorLabel()->text().toStdString();
    QObject::disconnect(cancelling);
    EXPECT_EQ(sheet->importButton()->text(), u"Retry 3 Failed Tracks"_s);
    EXPECT_EQ(f.stack.storedRequests(id).size(), 2);

    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 1);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 40s));
    EXPECT_EQ(sheet->errorLabel()->text(), u"The event 'Garden Party' was created: 4 of 5 tracks added; 1 "
                                           u"failed to import ('Generated Song 2'): "
                                           u"This event is closed. It stays in your events."_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Retry 1 Failed Track"_s);
    EXPECT_FALSE(f.stack.state().selectedEvent().has_value());

    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 40s));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(runLines(log.lines()).filter(u"✅ Created event:"_s).size(), 1) << "one event for four presses";
    ASSERT_TRUE(f.stack.state().selectedEvent().has_value());
    EXPECT_EQ(f.stack.state().selectedEvent()->id, id);
    EXPECT_EQ(sortedTitles(f.stack.storedRequests(id)), generatedTitles(5));
}

// An event deleted (from another machine, say) before the retry gets nothing: the sheet says
// so and starts afresh, and Create Event then makes a new event with the whole playlist.
TEST(NewEventRun, RetryIntoADeletedEventAddsNothing) {
    NewEventSheetFixture f;
    auto sheet = loadedSheet(f, 3);
    PlaylistImportViewModel& model = sheet->model();
    LogCapture log;
    const QString deleted = importLosing(f, *sheet, 2, log);
    ASSERT_EQ(deleted.size(), 6);
    ASSERT_EQ(sheet->importButton()->text(), u"Retry 2 Failed Tracks"_s);
    run(f.stack.state().firestoreService().deleteEvent(deleted));

    const qsizetype before = log.linesSoFar().size();
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 20s));
    EXPECT_EQ(
        sheet->errorLabel()->text(),
        u"The event 'Garden Party' no longer exists, so nothing was added. Create Event makes a new event "
        u"from the whole playlist."_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Create Event"_s);
    EXPECT_TRUE(runLines(log.linesSoFar().mid(before)).isEmpty()) << "nothing submitted";
    EXPECT_EQ(f.stack.storedRequests(deleted).size(), 1);

    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 40s));
    ASSERT_TRUE(f.stack.state().selectedEvent().has_value());
    const QString fresh = f.stack.state().selectedEvent()->id;
    EXPECT_NE(fresh, deleted);
    EXPECT_EQ(f.stack.storedRequests(fresh).size(), 3);
    EXPECT_EQ(f.stack.storedRequests(deleted).size(), 1);
}
