#include "backend/FirestoreService.h"
#include "platform/style/Switch.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "tests/workspace/fixtures/WorkspaceFixtures.h"
#include "workspace/CleanFilterToggle.h"
#include "workspace/EventSettingsModel.h"
#include "workspace/EventTypePicker.h"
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

// What a control showed while its setting was being written: a write against the emulator
// can start and end within one turn of a polling loop, so polling may miss it.
struct SavingTrace {
    template <typename Control>
    SavingTrace(EventSettingsModel& model, void (EventSettingsModel::*signal)(bool), Control& control,
                QWidget* input) {
        QObject::connect(&model, signal, [this, &control, input](bool saving) {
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

} // namespace

// A click on the switch turns clean-only on; while it is written the spinner shows and the
// switch is disabled, afterwards the spinner goes and the switch takes clicks again.
TEST(SettingsControls, SwitchShowsTheWrite) {
    OwnedEventFixture f(false, u"Wedding"_s);
    EventSettingsModel model(f.event, f.service.service.get());
    CleanFilterToggle toggle(model);
    toggle.show();
    EXPECT_EQ(toggle.toolTip(), u"Prioritize clean versions when matching songs from your library"_s);
    EXPECT_FALSE(toggle.toggle()->isChecked());
    SavingTrace trace(model, &EventSettingsModel::isSavingCleanOnlyChanged, toggle, toggle.toggle());
    QTest::mouseClick(toggle.toggle(), Qt::LeftButton);
    EXPECT_TRUE(model.cleanOnly());
    ASSERT_TRUE(waitUntil([&] { return trace.starts > 0 && !model.isSavingCleanOnly(); }));
    EXPECT_TRUE(trace.spinnerShownWhileSaving);
    EXPECT_FALSE(trace.inputEnabledWhileSaving);
    EXPECT_FALSE(toggle.isSpinnerShown());
    EXPECT_TRUE(toggle.toggle()->isEnabled());
    EXPECT_TRUE(toggle.toggle()->isChecked());
    EXPECT_EQ(f.stored().data.at("cleanOnly"), firestore::Value(true));
}

// The picker offers "None" then the four types and shows the stored one; choosing "None"
// disables it while the removal is written.
TEST(SettingsControls, PickerOffersNoneAndTheTypes) {
    OwnedEventFixture f(true, u"School Dance"_s);
    EventSettingsModel model(f.event, f.service.service.get());
    EventTypePicker picker(model);
    picker.show();
    QStringList options;
    for (int i = 0; i < picker.picker()->count(); ++i)
        options.append(picker.picker()->itemText(i));
    EXPECT_EQ(options, (QStringList{u"None"_s, u"Wedding"_s, u"School Dance"_s, u"Corporate Event"_s,
                                    u"Private Party"_s}));
    EXPECT_EQ(picker.picker()->currentText(), u"School Dance"_s);
    EXPECT_EQ(picker.picker()->width(), 180);

    SavingTrace trace(model, &EventSettingsModel::isSavingEventTypeChanged, picker, picker.picker());
    picker.picker()->setCurrentIndex(0);
    EXPECT_EQ(model.eventType(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return trace.starts > 0 && !model.isSavingEventType(); }));
    EXPECT_TRUE(trace.spinnerShownWhileSaving);
    EXPECT_FALSE(trace.inputEnabledWhileSaving);
    EXPECT_TRUE(picker.picker()->isEnabled());
    EXPECT_FALSE(f.stored().data.contains("eventType"));
}

// A refused write shows the stored values again: the switch off, the picker on the stored type.
TEST(SettingsControls, RefusedWritesShowTheStoredValues) {
    OwnedEventFixture f(false, u"Corporate Event"_s);
    f.becomeAnotherHost();
    EventSettingsModel model(f.event, f.service.service.get());
    CleanFilterToggle toggle(model);
    EventTypePicker picker(model);
    toggle.show();
    picker.show();
    toggle.toggle()->click();
    picker.picker()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] {
        return model.cleanOnlyError() && model.eventTypeError() && !model.isSavingCleanOnly() &&
               !model.isSavingEventType() && !model.cleanOnly() && model.eventType();
    }));
    pause(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return !model.isSavingCleanOnly() && !model.isSavingEventType(); }));
    EXPECT_FALSE(toggle.toggle()->isChecked());
    EXPECT_EQ(picker.picker()->currentText(), u"Corporate Event"_s);
}

// The trash button of a row deletes the request in the database at once, without asking,
// and the row leaves the list.
TEST(RequestRowDeletion, TrashDeletesTheRequestWithoutConfirmation) {
    OwnedEventFixture f(false, std::nullopt);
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
    ASSERT_TRUE(waitUntil([&] { return screen.viewModel->songMatches().isEmpty(); }));
    EXPECT_TRUE(screen.viewModel->requests().isEmpty());
    EXPECT_TRUE(view->requestList()->rows().isEmpty());
    EXPECT_TRUE(readCollection(*f.service.owner, path(f.event.id) + "/requests").empty());
}
