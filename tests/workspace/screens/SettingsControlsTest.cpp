#include "backend/FirestoreService.h"
#include "platform/style/Switch.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/EventSettingsControls.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

std::string path(const QString& code) {
    return "events/" + code.toStdString();
}

// A fresh project with an Apple-ID host signed in who owns one event.
struct SettingsFixture {
    SettingsFixture(bool cleanOnly, std::optional<QString> eventType) {
        service.session->signIn(devstack::signInWithApple(u"host-"_s + devstack::freshProjectId()));
        event = velmor::test::run(service.service->createEvent(u"Smith Wedding"_s, cleanOnly, eventType));
    }
    SettingsService gateway() {
        return [this]() -> FirestoreService& { return *service.service; };
    }
    // Another host takes over the session: the event's writes are refused from now on.
    void becomeAnotherHost() {
        service.session->signIn(devstack::signInWithApple(u"intruder-"_s + devstack::freshProjectId()));
    }
    firestore::DocumentSnapshot stored() { return readDocument(*service.owner, path(event.id)); }

    ServiceFixture service;
    Event event;
};

// Records a control's saving periods as they happen: a write against the emulator can
// start and end within one turn of a polling loop, so polling isSaving() may miss it.
struct SavingTrace {
    template <typename Control> explicit SavingTrace(Control& control, QWidget* input) {
        QObject::connect(&control, &Control::isSavingChanged, [this, &control, input](bool saving) {
            if (saving) {
                ++starts;
                spinnerShownWhileSaving = control.isSpinnerShown();
                inputEnabledWhileSaving = input->isEnabled();
            }
        });
    }
    int starts = 0;
    bool spinnerShownWhileSaving = false;
    bool inputEnabledWhileSaving = true;
};

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// Switching clean-only on writes true once as a merge (the other fields stay), logs the
// update and shows the spinner with the switch disabled while the write runs.
TEST(SettingsControls, CleanOnlyIsMergeWritten) {
    SettingsFixture f(false, u"Wedding"_s);
    CleanFilterToggle toggle(f.event, f.gateway());
    toggle.show();
    EXPECT_EQ(toggle.toolTip(), u"Prioritize clean versions when matching songs from your library"_s);
    SavingTrace trace(toggle, toggle.toggle());
    testing::internal::CaptureStdout();
    QTest::mouseClick(toggle.toggle(), Qt::LeftButton);
    EXPECT_TRUE(toggle.cleanOnly());
    ASSERT_TRUE(spinUntil([&] { return trace.starts > 0 && !toggle.isSaving(); }));
    EXPECT_TRUE(trace.spinnerShownWhileSaving);
    EXPECT_FALSE(trace.inputEnabledWhileSaving);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "✅ Updated cleanOnly to true for event " + f.event.id.toStdString() + "\n"), 1)
        << out;
    EXPECT_FALSE(toggle.isSpinnerShown());
    EXPECT_TRUE(toggle.toggle()->isEnabled());
    const auto stored = f.stored();
    EXPECT_EQ(stored.data.at("cleanOnly"), firestore::Value(true));
    EXPECT_EQ(stored.data.at("name"), firestore::Value("Smith Wedding"));
    EXPECT_EQ(stored.data.at("eventType"), firestore::Value("Wedding"));
    EXPECT_TRUE(stored.data.contains("ownerUid"));
}

// The picker offers "None" then the four types; choosing "None" removes the stored type.
TEST(SettingsControls, NoneRemovesTheEventType) {
    SettingsFixture f(true, u"School Dance"_s);
    EventTypePicker picker(f.event, f.gateway());
    picker.show();
    QStringList options;
    for (int i = 0; i < picker.picker()->count(); ++i)
        options.append(picker.picker()->itemText(i));
    EXPECT_EQ(options, (QStringList{u"None"_s, u"Wedding"_s, u"School Dance"_s, u"Corporate Event"_s,
                                    u"Private Party"_s}));
    EXPECT_EQ(picker.picker()->currentText(), u"School Dance"_s);
    EXPECT_EQ(picker.picker()->width(), 180);

    SavingTrace trace(picker, picker.picker());
    testing::internal::CaptureStdout();
    picker.picker()->setCurrentIndex(0);
    EXPECT_EQ(picker.selectedEventType(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return trace.starts > 0 && !picker.isSaving(); }));
    EXPECT_FALSE(trace.inputEnabledWhileSaving);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("✅ Updated eventType to none for event " + f.event.id.toStdString()),
              std::string::npos)
        << out;
    const auto stored = f.stored();
    EXPECT_FALSE(stored.data.contains("eventType"));
    EXPECT_EQ(stored.data.at("cleanOnly"), firestore::Value(true));

    picker.picker()->setCurrentIndex(picker.picker()->findText(u"Private Party"_s));
    ASSERT_TRUE(spinUntil([&] { return !picker.isSaving() && f.stored().data.contains("eventType"); }));
    EXPECT_EQ(f.stored().data.at("eventType"), firestore::Value("Private Party"));
}

// A refused write puts the switch back on the stored value, keeps the failure text, writes
// the stored value once more (refused too) and ends idle.
TEST(SettingsControls, RefusedWriteRevertsTheSwitch) {
    SettingsFixture f(false, std::nullopt);
    f.becomeAnotherHost();
    CleanFilterToggle toggle(f.event, f.gateway());
    toggle.show();
    SavingTrace trace(toggle, toggle.toggle());
    testing::internal::CaptureStdout();
    toggle.toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return trace.starts > 0 && !toggle.isSaving() && !toggle.cleanOnly(); }));
    // The second write (of the stored false) runs after the revert; wait for its end too.
    ASSERT_TRUE(spinUntil([&] { return !toggle.isSaving(); }));
    spinFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return !toggle.isSaving(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "❌ Failed to update cleanOnly: "), 2) << out;
    EXPECT_FALSE(toggle.cleanOnly());
    EXPECT_FALSE(toggle.toggle()->isChecked());
    ASSERT_TRUE(toggle.errorMessage().has_value());
    EXPECT_TRUE(toggle.errorMessage()->startsWith(u"Failed to update: "_s))
        << toggle.errorMessage()->toStdString();
    EXPECT_EQ(f.stored().data.at("cleanOnly"), firestore::Value(false));
}

// The picker reverts the same way to the stored type.
TEST(SettingsControls, RefusedWriteRevertsThePicker) {
    SettingsFixture f(false, u"Corporate Event"_s);
    f.becomeAnotherHost();
    EventTypePicker picker(f.event, f.gateway());
    picker.show();
    SavingTrace trace(picker, picker.picker());
    testing::internal::CaptureStdout();
    picker.picker()->setCurrentIndex(0);
    ASSERT_TRUE(spinUntil(
        [&] { return trace.starts > 0 && !picker.isSaving() && picker.selectedEventType().has_value(); }));
    spinFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return !picker.isSaving(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(occurrences(out, "❌ Failed to update eventType: "), 1) << out;
    EXPECT_EQ(picker.selectedEventType(), std::optional<QString>(u"Corporate Event"_s));
    EXPECT_EQ(picker.picker()->currentText(), u"Corporate Event"_s);
    EXPECT_EQ(f.stored().data.at("eventType"), firestore::Value("Corporate Event"));
}

// A stored value that changes while idle is taken over and written back once; while a write
// runs such a change is ignored.
TEST(SettingsControls, FollowsTheStoredValueOnlyWhileIdle) {
    SettingsFixture f(false, std::nullopt);
    CleanFilterToggle toggle(f.event, f.gateway());
    Event changed = f.event;
    changed.cleanOnly = true;
    Event back = changed;
    back.cleanOnly = false;
    // The stored value changes back as the write starts (a write against the emulator may
    // start and end within one turn of a polling loop): ignored, a write runs.
    bool offered = false;
    QObject::connect(&toggle, &CleanFilterToggle::isSavingChanged, [&](bool saving) {
        if (!saving || offered)
            return;
        offered = true;
        toggle.setEvent(back);
        EXPECT_TRUE(toggle.cleanOnly());
    });
    toggle.setEvent(changed);
    EXPECT_TRUE(toggle.cleanOnly());
    ASSERT_TRUE(spinUntil([&] { return offered && !toggle.isSaving(); }));
    EXPECT_TRUE(toggle.cleanOnly());
    EXPECT_EQ(f.stored().data.at("cleanOnly"), firestore::Value(true));
}

// The trash button of a row deletes the request in the database at once, without asking,
// and the row leaves the list.
TEST(RequestRowDeletion, TrashDeletesTheRequestWithoutConfirmation) {
    SettingsFixture f(false, std::nullopt);
    putDocument(*f.service.owner, path(f.event.id) + "/requests/r1", MapValue{{"title", "Alpha Storm"}});
    ScreenFixture screen(f.event, {}, f.service.service.get());
    auto view = screen.makeView();
    view->show();
    ASSERT_TRUE(screen.send({request(u"r1"_s, u"Alpha Storm"_s, u"Band"_s, 1, f.event.id)}, 1));
    RequestWithMatchRow* row = view->requestList()->rows().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->deleteButton()->toolTip(), u"Delete request"_s);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen.viewModel->songMatches().isEmpty(); }));
    EXPECT_TRUE(screen.viewModel->requests().isEmpty());
    EXPECT_TRUE(view->requestList()->rows().isEmpty());
    EXPECT_TRUE(readCollection(*f.service.owner, path(f.event.id) + "/requests").empty());
}
