#include "workspace/EventHeaderModel.h"

#include "tests/workspace/fixtures/ScreenFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Three requests: "a" gets the studio take proposed, "b" has no candidate (skipped), "n"
// gets Night Drive proposed.
RequestList threeRequests() {
    return {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 5, u"K7P2XQ"_s),
            request(u"b"_s, u"Unknown Song"_s, u"Nobody"_s, 0, u"K7P2XQ"_s, 1),
            request(u"n"_s, u"Night Drive"_s, u"Crew"_s, -3, u"K7P2XQ"_s, 2)};
}

struct HeaderFixture : ScreenFixture {
    EventHeaderModel model{viewModel, *savePanel, [this](const Event& e) { deletedEvents.append(e); }};
};

} // namespace

// The counts follow the queue: no requests hide the status; a request with neither file nor
// skip keeps the export closed; once each is dealt with the queue is ready to export.
TEST(EventHeaderModel, CountsAndStatusFollowTheQueue) {
    HeaderFixture f;
    f.viewModel->startListening();
    ASSERT_TRUE(f.send({}, 0));
    EXPECT_EQ(f.model.requestCountText(), u"0 requests"_s);
    EXPECT_FALSE(f.model.isStatusShown());
    EXPECT_FALSE(f.model.counts().isReadyToExport);

    QSignalSpy changed(&f.model, &EventHeaderModel::countsChanged);
    ASSERT_TRUE(f.send(threeRequests(), 3));
    f.viewModel->toggleSkip(u"n"_s);
    f.viewModel->toggleSkip(u"n"_s); // neither file nor skip
    EXPECT_GE(changed.count(), 3);
    EXPECT_EQ(f.model.requestCountText(), u"3 requests"_s);
    EXPECT_TRUE(f.model.isStatusShown());
    EXPECT_EQ(f.model.counts(), (QueueCounts{3, 1, 1, 1, false}));
    EXPECT_EQ(f.model.statusText(), u"1 songs need selection"_s);

    f.viewModel->selectFile(f.files[2], u"n"_s);
    EXPECT_EQ(f.model.counts(), (QueueCounts{3, 2, 1, 0, true}));
    EXPECT_EQ(f.model.statusText(), u"2 matched, 1 skipped - Ready to export"_s);
}

// The export proposes "<name>.<ext>" and writes the chosen files; a failed write is reported
// with its description; a cancelled panel writes and reports nothing.
TEST(EventHeaderModel, ExportWritesOrReportsTheFailure) {
    HeaderFixture f;
    f.viewModel->startListening();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    QSignalSpy failed(&f.model, &EventHeaderModel::exportFailed);
    QTemporaryDir dir;

    f.savePanel->answer = dir.filePath(u"party.m3u8"_s);
    f.model.runExport(ExportFormat::m3u8, nullptr);
    EXPECT_EQ(f.savePanel->proposedNames, QStringList{u"Test Party.m3u8"_s});
    QFile written(dir.filePath(u"party.m3u8"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("#EXTM3U\n#EXTINF:200,Band - Alpha Storm\n"));
    EXPECT_EQ(failed.count(), 0);

    // A destination whose parent is a regular file cannot be written.
    QFile blocker(dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.savePanel->answer = dir.filePath(u"blocker/party.csv"_s);
    f.model.runExport(ExportFormat::csv, nullptr);
    EXPECT_EQ(f.savePanel->proposedNames.last(), u"Test Party.csv"_s);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.first().first().toString().isEmpty());

    f.savePanel->answer.reset();
    f.model.runExport(ExportFormat::csv, nullptr);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(f.savePanel->proposedNames.size(), 3);
}

// Deleting hands the event to whoever deletes events, once.
TEST(EventHeaderModel, DeletionHandsTheEventOn) {
    HeaderFixture f;
    f.model.deleteEvent();
    ASSERT_EQ(f.deletedEvents.size(), 1);
    EXPECT_EQ(f.deletedEvents.first(), f.event);
}
