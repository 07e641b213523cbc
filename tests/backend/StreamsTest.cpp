#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

// Collects what a stream yields on the main thread, as a consumer task would. The
// consumer writes into shared data: it may resume once more after the test's locals are
// gone (a cancelled or closed stream wakes it through the event loop).
template <typename T> struct Collector {
    struct Data {
        std::vector<std::vector<T>> arrays;
        bool ended = false;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<std::vector<T>>& arrays = data->arrays;
    bool& ended = data->ended;
    CancellationToken token;

    static QCoro::Task<> drain(AsyncStream<std::vector<T>>* stream, std::shared_ptr<Data> data,
                               CancellationToken token) {
        while (auto array = co_await stream->next(token))
            data->arrays.push_back(std::move(*array));
        data->ended = true;
    }
    static QCoro::Task<> consume(AsyncStream<std::vector<T>>* stream, Collector* self) {
        return drain(stream, self->data, self->token);
    }
};

std::vector<QString> titlesOf(const std::vector<RequestItem>& requests) {
    std::vector<QString> titles;
    for (const auto& r : requests)
        titles.push_back(r.title);
    return titles;
}

MapValue request(const char* title, int score, const QString& createdAt) {
    return MapValue{{"title", title}, {"score", score}, {"createdAt", timestampAt(createdAt)}};
}

} // namespace

// Requests arrive in request order: score highest first, then earliest; ties keep the snapshot's order.
TEST(LiveStreams, RequestsInRequestOrder) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    const std::string base = "events/ORDR22/requests/";
    putDocument(*f.owner, base + "a", request("five-late", 5, u"2026-05-01T10:02:00Z"_s));
    putDocument(*f.owner, base + "b", request("five-early", 5, u"2026-05-01T10:01:00Z"_s));
    putDocument(*f.owner, base + "c", request("seven", 7, u"2026-05-01T10:03:00Z"_s));
    putDocument(*f.owner, base + "d", request("minus", -2, u"2026-05-01T09:00:00Z"_s));
    putDocument(*f.owner, base + "e", request("zero", 0, u"2026-05-01T11:00:00Z"_s));
    putDocument(*f.owner, base + "f1", request("tie-1", 1, u"2026-05-01T10:00:00Z"_s));
    putDocument(*f.owner, base + "f2", request("tie-2", 1, u"2026-05-01T10:00:00Z"_s));

    auto stream = f.service->streamRequests(u"ORDR22"_s);
    Collector<RequestItem> c;
    auto task = Collector<RequestItem>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }));
    // Equal score and time keep the snapshot's order (by score, then document id descending).
    EXPECT_EQ(titlesOf(c.arrays[0]), (std::vector<QString>{u"seven"_s, u"five-early"_s, u"five-late"_s,
                                                           u"tie-2"_s, u"tie-1"_s, u"zero"_s, u"minus"_s}));
    EXPECT_EQ(c.arrays[0][0].eventId, u"ORDR22"_s);

    // A later write brings a whole new array.
    putDocument(*f.owner, base + "g", request("nine", 9, u"2026-05-01T12:00:00Z"_s));
    ASSERT_TRUE(waitUntil([&] { return c.arrays.size() >= 2 && c.arrays.back().size() == 8; }));
    EXPECT_EQ(c.arrays.back()[0].title, u"nine"_s);
    c.token.cancel();
    ASSERT_TRUE(waitUntil([&] { return c.ended; }));
}

// The request stream is limited to the 200 highest scores.
TEST(LiveStreams, RequestsLimitedTo200) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    for (int i = 0; i < 205; ++i)
        putDocument(*f.owner, "events/LIMT22/requests/r" + std::to_string(i),
                    MapValue{{"title", "t"}, {"score", i}});
    auto stream = f.service->streamRequests(u"LIMT22"_s);
    Collector<RequestItem> c;
    auto task = Collector<RequestItem>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }));
    ASSERT_EQ(c.arrays[0].size(), 200u);
    EXPECT_EQ(c.arrays[0].front().score, 204);
    EXPECT_EQ(c.arrays[0].back().score, 5);
    c.token.cancel();
}

// A permission-denied error ends the request stream without an array.
TEST(LiveStreams, PermissionDeniedEndsRequestStream) {
    ServiceFixture f; // signed out: the rules refuse the read
    StdoutCapture capture;
    auto stream = f.service->streamRequests(u"PERM22"_s);
    Collector<RequestItem> c;
    auto task = Collector<RequestItem>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return c.ended; }));
    const std::string log = capture.text().toStdString();
    EXPECT_TRUE(c.arrays.empty());
    EXPECT_EQ(log.find("streamRequests error:"), std::string::npos) << log;
}

// The DJ's events: only own, non-deleted events, newest first, with the log lines of the stream.
TEST(LiveStreams, MyEventsNewestFirstWithLogLines) {
    ServiceFixture f;
    const EmulatorUser user = devstack::signUpAnonymous();
    f.session->signIn(user);
    const std::string uid = user.uid.toStdString();
    putDocument(
        *f.owner, "events/OLD222",
        MapValue{{"ownerUid", uid}, {"name", "Old"}, {"createdAt", timestampAt(u"2026-01-01T00:00:00Z"_s)}});
    putDocument(
        *f.owner, "events/NEW222",
        MapValue{{"ownerUid", uid}, {"name", "New"}, {"createdAt", timestampAt(u"2026-03-01T00:00:00Z"_s)}});
    putDocument(*f.owner, "events/OTHR22",
                MapValue{{"ownerUid", "someone"}, {"createdAt", timestampAt(u"2026-02-01T00:00:00Z"_s)}});

    StdoutCapture capture;
    auto stream = f.service->streamMyEvents();
    Collector<Event> c;
    auto task = Collector<Event>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }));
    const std::string log = capture.text().toStdString();
    ASSERT_EQ(c.arrays[0].size(), 2u);
    EXPECT_EQ(c.arrays[0][0].name, u"New"_s);
    EXPECT_EQ(c.arrays[0][1].name, u"Old"_s);
    EXPECT_NE(log.find("🔄 streamMyEvents: Starting listener for uid: " + uid + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("📥 streamMyEvents: Received 2 documents\n"), std::string::npos) << log;

    // A soft deletion drops the event from the next array.
    run(f.service->deleteEvent(u"OLD222"_s));
    ASSERT_TRUE(waitUntil([&] { return c.arrays.back().size() == 1; }));
    EXPECT_EQ(c.arrays.back()[0].id, u"NEW222"_s);
    c.token.cancel();
}

// Without a user the events stream logs its warning, yields one empty array and ends.
TEST(LiveStreams, MyEventsWithoutUser) {
    ServiceFixture f;
    StdoutCapture capture;
    auto stream = f.service->streamMyEvents();
    Collector<Event> c;
    auto task = Collector<Event>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return c.ended; }));
    EXPECT_EQ(capture.text().toStdString(), "⚠️ streamMyEvents: No authenticated user\n");
    ASSERT_EQ(c.arrays.size(), 1u);
    EXPECT_TRUE(c.arrays[0].empty());
    EXPECT_EQ(f.db.tokenRequests->load(), 0);
}

// A cancelled consumer receives nothing more, and its listener is gone: no callback, no log line.
TEST(LiveStreams, CancelledConsumerReceivesNothing) {
    ServiceFixture f;
    const EmulatorUser user = devstack::signUpAnonymous();
    f.session->signIn(user);
    auto stream = f.service->streamMyEvents();
    Collector<Event> c;
    auto task = Collector<Event>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }));
    EXPECT_TRUE(c.arrays[0].empty());

    // A second, independent stream still sees the write.
    auto other = f.service->streamMyEvents();
    Collector<Event> o;
    auto otherTask = Collector<Event>::consume(&other, &o);
    ASSERT_TRUE(waitUntil([&] { return !o.arrays.empty(); }));

    c.token.cancel();
    ASSERT_TRUE(waitUntil([&] { return c.ended; }));
    StdoutCapture capture;
    putDocument(*f.owner, "events/LATE22",
                MapValue{{"ownerUid", user.uid.toStdString()},
                         {"createdAt", timestampAt(u"2026-05-01T10:00:00Z"_s)}});
    ASSERT_TRUE(waitUntil([&] { return o.arrays.back().size() == 1; }));
    pause(std::chrono::milliseconds(300));
    const std::string log = capture.text().toStdString();
    EXPECT_EQ(c.arrays.size(), 1u);
    // Only the other stream's listener logged the write.
    size_t lines = 0;
    for (size_t at = log.find("📥 streamMyEvents"); at != std::string::npos;
         at = log.find("📥 streamMyEvents", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    o.token.cancel();
}

// The global chart is ordered by rank, limited to 100, and "_metadata" among them leaves 99 rows.
TEST(LiveStreams, GlobalChartDropsMetadata) {
    ServiceFixture f;
    putDocument(*f.owner, "topSongs/_metadata", MapValue{{"title", "meta"}, {"rank", 0}});
    for (int rank = 1; rank <= 105; ++rank)
        putDocument(
            *f.owner, "topSongs/s" + std::to_string(rank),
            MapValue{{"title", "Song " + std::to_string(rank)}, {"rank", rank}, {"totalVotes", 200 - rank}});
    StdoutCapture capture;
    auto stream = f.service->streamGlobalTopSongs();
    Collector<TopSong> c;
    auto task = Collector<TopSong>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }));
    const std::string log = capture.text().toStdString();
    ASSERT_EQ(c.arrays[0].size(), 99u);
    EXPECT_EQ(c.arrays[0].front().title, u"Song 1"_s);
    EXPECT_EQ(c.arrays[0].back().title, u"Song 99"_s);
    EXPECT_NE(log.find("🔄 streamGlobalTopSongs: Starting listener\n"), std::string::npos) << log;
    EXPECT_NE(log.find("📥 streamGlobalTopSongs: Received 100 documents\n"), std::string::npos) << log;
    c.token.cancel();
}
