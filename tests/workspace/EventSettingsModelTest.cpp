#include "workspace/EventSettingsModel.h"

#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The saving periods of one setting as they happen: a write against the emulator can start
// and end within one turn of a polling loop, so polling may miss it.
struct SavingTrace {
    SavingTrace(EventSettingsModel& model, void (EventSettingsModel::*signal)(bool)) {
        QObject::connect(&model, signal, [this](bool saving) { starts += saving ? 1 : 0; });
    }
    int starts = 0;
};

int occurrences(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

} // namespace

// Switching clean-only on takes at once, writes true once as a merge (the other fields stay)
// and logs the update; the model is busy while the write runs.
TEST(EventSettingsModel, CleanOnlyIsMergeWritten) {
    OwnedEventFixture f(false, u"Wedding"_s);
    EventSettingsModel model(f.event, f.service.service.get());
    SavingTrace trace(model, &EventSettingsModel::isSavingCleanOnlyChanged);
    QSignalSpy changed(&model, &EventSettingsModel::cleanOnlyChanged);
    StdoutCapture out;
    model.setCleanOnly(true);
    EXPECT_TRUE(model.cleanOnly());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return trace.starts > 0 && !model.isSavingCleanOnly(); }));
    EXPECT_EQ(occurrences(out.text(), u"✅ Updated cleanOnly to true for event "_s + f.event.id + u'\n'), 1);
    EXPECT_FALSE(model.cleanOnlyError());
    const auto stored = f.stored();
    EXPECT_EQ(stored.data.at("cleanOnly"), firestore::Value(true));
    EXPECT_EQ(stored.data.at("name"), firestore::Value("Smith Wedding"));
    EXPECT_EQ(stored.data.at("eventType"), firestore::Value("Wedding"));
    EXPECT_TRUE(stored.data.contains("ownerUid"));
}

// No type removes the stored type (clean-only stays); a type is written as its text.
TEST(EventSettingsModel, NoTypeRemovesTheEventType) {
    OwnedEventFixture f(true, u"School Dance"_s);
    EventSettingsModel model(f.event, f.service.service.get());
    SavingTrace trace(model, &EventSettingsModel::isSavingEventTypeChanged);
    StdoutCapture out;
    model.setEventType(std::nullopt);
    EXPECT_EQ(model.eventType(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return trace.starts > 0 && !model.isSavingEventType(); }));
    EXPECT_TRUE(out.text().contains(u"✅ Updated eventType to none for event "_s + f.event.id));
    const auto stored = f.stored();
    EXPECT_FALSE(stored.data.contains("eventType"));
    EXPECT_EQ(stored.data.at("cleanOnly"), firestore::Value(true));

    model.setEventType(u"Private Party"_s);
    ASSERT_TRUE(
        waitUntil([&] { return !model.isSavingEventType() && f.stored().data.contains("eventType"); }));
    EXPECT_EQ(f.stored().data.at("eventType"), firestore::Value("Private Party"));
}

// A refused write puts the flag back on the stored value, keeps the failure text, writes
// the stored value once more (refused too) and ends idle.
TEST(EventSettingsModel, RefusedWriteRevertsTheFlag) {
    OwnedEventFixture f(false, std::nullopt);
    f.becomeAnotherHost();
    EventSettingsModel model(f.event, f.service.service.get());
    SavingTrace trace(model, &EventSettingsModel::isSavingCleanOnlyChanged);
    StdoutCapture out;
    model.setCleanOnly(true);
    // The second write (of the stored false) runs after the revert: two periods in all.
    ASSERT_TRUE(waitUntil([&] { return trace.starts == 2 && !model.isSavingCleanOnly(); }));
    pause(std::chrono::milliseconds(300));
    EXPECT_EQ(trace.starts, 2) << "no third write";
    EXPECT_EQ(occurrences(out.text(), u"❌ Failed to update cleanOnly: "_s), 2) << out.text().toStdString();
    EXPECT_FALSE(model.cleanOnly());
    ASSERT_TRUE(model.cleanOnlyError().has_value());
    EXPECT_TRUE(model.cleanOnlyError()->startsWith(u"Failed to update: "_s))
        << model.cleanOnlyError()->toStdString();
    EXPECT_EQ(f.stored().data.at("cleanOnly"), firestore::Value(false));
}

// The type reverts the same way to the stored type.
TEST(EventSettingsModel, RefusedWriteRevertsTheType) {
    OwnedEventFixture f(false, u"Corporate Event"_s);
    f.becomeAnotherHost();
    EventSettingsModel model(f.event, f.service.service.get());
    SavingTrace trace(model, &EventSettingsModel::isSavingEventTypeChanged);
    StdoutCapture out;
    model.setEventType(std::nullopt);
    ASSERT_TRUE(
        waitUntil([&] { return trace.starts > 0 && !model.isSavingEventType() && model.eventType(); }));
    pause(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return !model.isSavingEventType(); }));
    EXPECT_GE(occurrences(out.text(), u"❌ Failed to update eventType: "_s), 1) << out.text().toStdString();
    EXPECT_EQ(model.eventType(), std::optional<QString>(u"Corporate Event"_s));
    EXPECT_TRUE(model.eventTypeError().has_value());
    EXPECT_EQ(f.stored().data.at("eventType"), firestore::Value("Corporate Event"));
}

// A stored value that changes while idle is taken over and written back once; while a write
// runs such a change is ignored.
TEST(EventSettingsModel, FollowsTheStoredValueOnlyWhileIdle) {
    OwnedEventFixture f(false, std::nullopt);
    EventSettingsModel model(f.event, f.service.service.get());
    Event changed = f.event;
    changed.cleanOnly = true;
    Event back = changed;
    back.cleanOnly = false;
    // The stored value changes back as the write starts (a write against the emulator may
    // start and end within one turn of a polling loop): ignored, a write runs.
    bool offered = false;
    QObject::connect(&model, &EventSettingsModel::isSavingCleanOnlyChanged, [&](bool saving) {
        if (!saving || offered)
            return;
        offered = true;
        model.setEvent(back);
        EXPECT_TRUE(model.cleanOnly());
    });
    model.setEvent(changed);
    EXPECT_TRUE(model.cleanOnly());
    ASSERT_TRUE(waitUntil([&] { return offered && !model.isSavingCleanOnly(); }));
    EXPECT_TRUE(model.cleanOnly());
    EXPECT_EQ(f.stored().data.at("cleanOnly"), firestore::Value(true));
}
