#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;

namespace {

// Collects what a stream yields on the main thread, as a consumer task would: the lists,
// and of a stream kept through refusals also every delivery with its word. The consumer
// writes into shared data: it may resume once more after the test's locals are gone (a
// cancelled or closed stream wakes it through the event loop).
template <typename T> struct Collector {
    struct Data {
        std::vector<std::vector<T>> arrays;
        std::vector<LiveList<T>> deliveries;
        bool ended = false;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<std::vector<T>>& arrays = data->arrays;
    std::vector<LiveList<T>>& deliveries = data->deliveries;
    bool& ended = data->ended;
    CancellationToken token;

    template <typename V>
    static QCoro::Task<> drain(AsyncStream<V>* stream, std::shared_ptr<Data> data, CancellationToken token) {
        while (auto value = co_await stream->next(token)) {
            if constexpr (std::is_same_v<V, LiveList<T>>) {
                data->deliveries.push_back(*value);
                if (!value->failed)
                    data->arrays.push_back(std::move(*value->items));
            } else {
                data->arrays.push_back(std::move(*value));
            }
        }
        data->ended = true;
    }
    template <typename V> static QCoro::Task<> consume(AsyncStream<V>* stream, Collector* self) {
        return drain(stream, self->data, self->token);
    }
    std::size_t refusals() const {
        return std::count_if(deliveries.begin(), deliveries.end(), [](const auto& d) { return d.failed; });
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

// A refused listen of an event's requests does not end the stream: it says so, with no list
// before the first, and is tried again until the database accepts it, whose list then comes.
TEST(LiveStreams, ARefusedRequestStreamSaysSoAndIsTriedAgain) {
    ServiceFixture f; // signed out: the rules refuse the read
    putDocument(*f.owner, "events/PERM22/requests/a", request("first", 1, u"2026-05-01T10:00:00Z"_s));
    StdoutCapture capture;
    auto stream = f.service->streamRequests(u"PERM22"_s);
    Collector<RequestItem> c;
    auto task = Collector<RequestItem>::consume(&stream, &c);
    ASSERT_TRUE(waitUntil([&] { return c.refusals() >= 2; })) << "tried again after the refusal";
    EXPECT_FALSE(c.ended);
    EXPECT_TRUE(c.arrays.empty());
    EXPECT_FALSE(c.deliveries[0].items) << "no list before the first";
    EXPECT_TRUE(capture.text().contains(u"streamRequests error: "_s)) << capture.text().toStdString();

    f.session->signIn(devstack::signUpAnonymous());
    ASSERT_TRUE(waitUntil([&] { return !c.arrays.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(titlesOf(c.arrays[0]), std::vector<QString>{u"first"_s});
    EXPECT_FALSE(c.deliveries.back().failed);
    EXPECT_FALSE(c.ended);
    c.token.cancel();
    ASSERT_TRUE(waitUntil([&] { return c.ended; }));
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
    EXPECT_EQ(c.refusals(), 0u);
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
