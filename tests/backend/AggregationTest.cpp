#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;
using firestore::Write;

namespace {

using Stream = AsyncStream<std::vector<TopSong>>;

// What a chart consumer received; see Collector in the stream tests for why the data
// is shared.
struct Charts {
    struct Data {
        std::vector<std::vector<TopSong>> arrays;
        bool ended = false;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<std::vector<TopSong>>& arrays = data->arrays;
    bool& ended = data->ended;
    CancellationToken token;

    static QCoro::Task<> drain(Stream* stream, std::shared_ptr<Data> data, CancellationToken token) {
        while (auto array = co_await stream->next(token))
            data->arrays.push_back(std::move(*array));
        data->ended = true;
    }
    static QCoro::Task<> consume(Stream* stream, Charts* self) {
        return drain(stream, self->data, self->token);
    }
};

// Writes many documents in commits of up to 500.
void putAll(firestore::Client& db, std::vector<Write> writes) {
    for (size_t start = 0; start < writes.size(); start += 500) {
        std::vector<Write> batch(writes.begin() + static_cast<long>(start),
                                 writes.begin() + static_cast<long>(std::min(writes.size(), start + 500)));
        std::optional<firestore::Result<void>> outcome;
        db.commit(std::move(batch), [&](firestore::Result<void> r) { outcome = r; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error().message;
    }
}

MapValue song(const std::string& title, const std::string& artist, firestore::Value score) {
    return MapValue{{"title", title}, {"artist", artist}, {"score", std::move(score)}};
}

// Runs one aggregation over the events and returns what it yielded.
std::vector<std::vector<TopSong>> aggregate(
    ServiceFixture& f, std::vector<QString> ids, std::function<bool()> isCurrent = [] { return true; }) {
    std::optional<FirestoreService::TopSongsContinuation> out;
    Stream stream([&](FirestoreService::TopSongsContinuation c) { out = c; });
    Charts charts;
    auto consumer = Charts::consume(&stream, &charts);
    run(FirestoreService::aggregateTopSongs(std::move(ids), f.db.client, *out, std::move(isCurrent)));
    out->finish();
    EXPECT_TRUE(waitUntil([&] { return charts.ended; }));
    return charts.arrays;
}

const TopSong* rowWithId(const std::vector<TopSong>& rows, const QString& id) {
    for (const auto& row : rows)
        if (row.id().normalized(QString::NormalizationForm_C) == id.normalized(QString::NormalizationForm_C))
            return &row;
    return nullptr;
}

} // namespace

// Grouping by lower-cased, canonically equal title|artist; first title, summed scores, artwork rules, sort.
TEST(ChartAggregation, GroupsSumsAndSorts) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    std::vector<Write> writes;
    auto add = [&](const char* event, const std::string& id, MapValue data) {
        writes.push_back(Write::set(std::string("events/") + event + "/requests/" + id, std::move(data)));
    };
    add("EVA222", "1", song("Hello", "Adele", 3));
    add("EVB222", "1", song("hello", "ADELE", 2));
    add("EVA222", "2", song(" Hello", "Adele", 1));
    add("EVA222", "3", song("Caf\u00e9", "X", 4));
    add("EVB222", "3", song("Cafe\u0301", "X", 4));
    add("EVA222", "4", MapValue{{"score", 1}});
    add("EVB222", "4", MapValue{{"title", 5}, {"score", 1}});
    add("EVA222", "5", song("NoScore", "Y", 2.5));
    // A document without "score" is not in a query ordered by it, so a text stands for "not an integer".
    add("EVB222", "5", MapValue{{"title", "NoScore"}, {"artist", "Y"}, {"score", "high"}, {"likeCount", 9}});
    add("EVA222", "6", song("Low", "Z", -4));
    add("EVB222", "6", song("Zero", "Z", 0));
    // Within one event requests come by score, so the second has the higher one.
    MapValue first = song("Art", "W", 10), second = song("Art", "W", 11), third = song("Art", "W", 10);
    second.emplace("artworkURL", "https://a/2.jpg");
    third.emplace("artworkURL", "https://a/3.jpg");
    add("EVA222", "7", first);
    add("EVB222", "7", second);
    add("EVB222", "8", third);
    MapValue empty = song("Empty", "V", 9), later = song("Empty", "V", 9);
    empty.emplace("artworkURL", "");
    later.emplace("artworkURL", "https://a/4.jpg");
    add("EVA222", "8", empty);
    add("EVB222", "9", later);
    putAll(*f.owner, std::move(writes));

    const auto arrays = aggregate(f, {u"EVA222"_s, u"EVB222"_s, u"NOREQS"_s});
    ASSERT_EQ(arrays.size(), 1u);
    const auto& rows = arrays[0];

    const TopSong* hello = rowWithId(rows, u"hello|adele"_s);
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, (TopSong{u"Hello"_s, u"Adele"_s, 5, 2, std::nullopt}));
    ASSERT_TRUE(rowWithId(rows, u" hello|adele"_s));
    EXPECT_EQ(rowWithId(rows, u" hello|adele"_s)->requestCount, 1);
    const TopSong* cafe = rowWithId(rows, u"caf\u00e9|x"_s);
    ASSERT_TRUE(cafe);
    EXPECT_EQ(cafe->totalVotes, 8);
    EXPECT_EQ(cafe->requestCount, 2);
    const TopSong* blank = rowWithId(rows, u"|"_s);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, (TopSong{QString(), QString(), 2, 2, std::nullopt}));
    const TopSong* noScore = rowWithId(rows, u"noscore|y"_s);
    ASSERT_TRUE(noScore);
    EXPECT_EQ(noScore->totalVotes, 0);
    EXPECT_EQ(noScore->requestCount, 2);
    EXPECT_EQ(rowWithId(rows, u"art|w"_s)->artworkURL, u"https://a/2.jpg"_s);
    EXPECT_EQ(rowWithId(rows, u"art|w"_s)->totalVotes, 31);
    EXPECT_EQ(rowWithId(rows, u"empty|v"_s)->artworkURL, QString());

    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].totalVotes, rows[i].totalVotes);
    EXPECT_EQ(rows.back().title, u"Low"_s);
    EXPECT_EQ(rows[rows.size() - 2].totalVotes, 0);
}

// Each event gives its 200 best requests, and the chart keeps the 100 best of 150 songs.
TEST(ChartAggregation, PerEventAndRowLimits) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    std::vector<Write> writes;
    for (int i = 0; i < 250; ++i) // scores 1..250; the best 200 are 51..250
        writes.push_back(
            Write::set("events/BIG222/requests/r" + std::to_string(i), song("Same", "One", i + 1)));
    for (int i = 0; i < 150; ++i)
        writes.push_back(Write::set("events/MANY22/requests/r" + std::to_string(i),
                                    song("Song " + std::to_string(i), "A", i)));
    putAll(*f.owner, std::move(writes));

    const auto big = aggregate(f, {u"BIG222"_s});
    ASSERT_EQ(big.size(), 1u);
    ASSERT_EQ(big[0].size(), 1u);
    EXPECT_EQ(big[0][0].requestCount, 200);
    EXPECT_EQ(big[0][0].totalVotes, (51 + 250) * 200 / 2);

    const auto many = aggregate(f, {u"MANY22"_s});
    ASSERT_EQ(many.size(), 1u);
    ASSERT_EQ(many[0].size(), 100u);
    EXPECT_EQ(many[0].front().title, u"Song 149"_s);
    EXPECT_EQ(many[0].back().title, u"Song 50"_s);
}

// Events are read side by side, yet collected in their order: the first event's spelling and the first
// artwork in event order win, whichever read finished first; failures are logged in event order too.
TEST(ChartAggregation, ManyEventsCollectedInTheirOrder) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    std::vector<Write> writes;
    std::vector<QString> ids;
    for (int e = 0; e < 40; ++e) {
        const std::string id = "ORD" + std::to_string(100 + e);
        ids.push_back(QString::fromStdString(id));
        // Early events hold more requests, so their reads tend to finish later.
        const int count = e < 3 ? 150 : 1;
        for (int r = 0; r < count; ++r) {
            MapValue data =
                song(r == 0 ? (e % 2 ? "SHARED song" : "Shared Song") + std::to_string(e == 0 ? 0 : 1)
                            : "Filler " + std::to_string(e) + "-" + std::to_string(r),
                     "Artist", r == 0 ? 1000 : 1);
            if (r == 0 && e >= 7)
                data.emplace("artworkURL", "https://a/" + std::to_string(e) + ".jpg");
            writes.push_back(Write::set("events/" + id + "/requests/r" + std::to_string(r), std::move(data)));
        }
    }
    putAll(*f.owner, std::move(writes));
    ids.insert(ids.begin() + 20, u"GONE22"_s); // no requests at all: adds nothing
    const auto arrays = aggregate(f, ids);
    ASSERT_EQ(arrays.size(), 1u);
    const TopSong* shared = rowWithId(arrays[0], u"shared song1|artist"_s);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->title, u"SHARED song1"_s); // event 1's spelling: event 0 wrote "...0"
    EXPECT_EQ(shared->requestCount, 39);
    EXPECT_EQ(shared->totalVotes, 39000);
    EXPECT_EQ(shared->artworkURL, u"https://a/7.jpg"_s);

    ServiceFixture signedOut; // every read refused
    StdoutCapture capture;
    std::vector<QString> refused;
    for (int e = 0; e < 20; ++e)
        refused.push_back(u"REF%1"_s.arg(100 + e));
    const auto none = aggregate(signedOut, refused);
    const std::string log = capture.text().toStdString();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].empty());
    size_t previous = 0;
    for (const QString& id : refused) {
        const size_t at = log.find("Error fetching requests for event " + id.toStdString() + ": ");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_GE(at, previous);
        previous = at;
    }
}

// When every read fails the chart is one empty array, yielded after all events were tried.
TEST(ChartAggregation, FailedReadsLeaveEventsOut) {
    ServiceFixture f; // signed out: every requests read is refused
    StdoutCapture capture;
    const auto arrays = aggregate(f, {u"AAA222"_s, u"BBB222"_s});
    const std::string log = capture.text().toStdString();
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_TRUE(arrays[0].empty());
    EXPECT_NE(log.find("Error fetching requests for event AAA222: "), std::string::npos) << log;
    EXPECT_NE(log.find("Error fetching requests for event BBB222: "), std::string::npos) << log;
}

// An aggregation superseded by a newer events result yields nothing, so it never replaces the newer chart.
TEST(ChartAggregation, SupersededAggregationIsDropped) {
    ServiceFixture f;
    f.session->signIn(devstack::signUpAnonymous());
    putAll(*f.owner, {Write::set("events/OLD222/requests/r", song("Old", "A", 1)),
                      Write::set("events/NEW222/requests/r", song("New", "A", 1))});
    std::optional<FirestoreService::TopSongsContinuation> out;
    Stream stream([&](FirestoreService::TopSongsContinuation c) { out = c; });
    Charts charts;
    auto consumer = Charts::consume(&stream, &charts);
    int generation = 1;
    // The older one starts first and has more to read, so it would finish last.
    auto older = FirestoreService::aggregateTopSongs({u"OLD222"_s, u"OLD222"_s, u"OLD222"_s}, f.db.client,
                                                     *out, [&] { return generation == 1; });
    generation = 2;
    auto newer = FirestoreService::aggregateTopSongs({u"NEW222"_s}, f.db.client, *out,
                                                     [&] { return generation == 2; });
    run(std::move(newer));
    run(std::move(older));
    pause(std::chrono::milliseconds(100));
    ASSERT_EQ(charts.arrays.size(), 1u);
    ASSERT_EQ(charts.arrays[0].size(), 1u);
    EXPECT_EQ(charts.arrays[0][0].title, u"New"_s);
    charts.token.cancel();
}

// The personal charts need a user: without one, one empty array and the end; the per-type chart needs none.
TEST(ChartStreams, WithoutUser) {
    ServiceFixture f;
    for (auto makeStream : std::vector<std::function<Stream()>>{
             [&] { return f.service->streamMyTopSongs(); },
             [&] { return f.service->streamMyTopSongsByEventType(u"Wedding"_s); }}) {
        Stream stream = makeStream();
        Charts charts;
        auto consumer = Charts::consume(&stream, &charts);
        ASSERT_TRUE(waitUntil([&] { return charts.ended; }));
        ASSERT_EQ(charts.arrays.size(), 1u);
        EXPECT_TRUE(charts.arrays[0].empty());
    }
    EXPECT_EQ(f.db.tokenRequests->load(), 0);

    // Signed out, the rules refuse the events query: logged, an empty array, the stream stays open.
    StdoutCapture capture;
    Stream global = f.service->streamGlobalTopSongsByEventType(u"Wedding"_s);
    Charts charts;
    auto consumer = Charts::consume(&global, &charts);
    ASSERT_TRUE(waitUntil([&] { return !charts.arrays.empty(); }));
    pause(std::chrono::milliseconds(50));
    EXPECT_TRUE(charts.arrays[0].empty());
    EXPECT_FALSE(charts.ended);
    EXPECT_NE(capture.text().toStdString().find("streamGlobalTopSongsByEventType events error: "),
              std::string::npos);
    charts.token.cancel();
}

// A soft-deleted event leaves the personal charts but stays in the per-type chart over every host's
// events; a new event brings a new chart.
TEST(ChartStreams, OwnershipTypesAndNewResults) {
    ServiceFixture f;
    const EmulatorUser user = devstack::signInWithApple(u"agg-"_s + f.projectId);
    f.session->signIn(user);
    const std::string uid = user.uid.toStdString();
    putAll(*f.owner,
           {Write::set("events/MINE22", MapValue{{"ownerUid", uid}, {"eventType", "Wedding"}}),
            Write::set("events/MINE22/requests/r", song("Mine", "A", 3)),
            Write::set("events/GONE22", MapValue{{"eventType", "Wedding"}}),
            Write::set("events/GONE22/requests/r", song("Gone", "A", 2)),
            Write::set("events/THEIRS", MapValue{{"ownerUid", "other"}, {"eventType", "Wedding"}}),
            Write::set("events/THEIRS/requests/r", song("Theirs", "A", 1)),
            Write::set("events/PARTY2", MapValue{{"ownerUid", uid}, {"eventType", "Private Party"}}),
            Write::set("events/PARTY2/requests/r", song("Party", "A", 5))});

    auto titles = [](const std::vector<TopSong>& rows) {
        std::vector<QString> out;
        for (const auto& r : rows)
            out.push_back(r.title);
        return out;
    };
    Stream mine = f.service->streamMyTopSongs();
    Stream mineWedding = f.service->streamMyTopSongsByEventType(u"Wedding"_s);
    Stream allWedding = f.service->streamGlobalTopSongsByEventType(u"Wedding"_s);
    Charts a, b, c;
    auto ta = Charts::consume(&mine, &a);
    auto tb = Charts::consume(&mineWedding, &b);
    auto tc = Charts::consume(&allWedding, &c);
    ASSERT_TRUE(waitUntil([&] { return !a.arrays.empty() && !b.arrays.empty() && !c.arrays.empty(); }));
    EXPECT_EQ(titles(a.arrays.back()), (std::vector<QString>{u"Party"_s, u"Mine"_s}));
    EXPECT_EQ(titles(b.arrays.back()), (std::vector<QString>{u"Mine"_s}));
    EXPECT_EQ(titles(c.arrays.back()), (std::vector<QString>{u"Mine"_s, u"Gone"_s, u"Theirs"_s}));

    // A new request alone does not produce a new chart; a new event does.
    putDocument(*f.owner, "events/MINE22/requests/r2", song("Mine", "A", 10));
    pause(std::chrono::milliseconds(300));
    EXPECT_EQ(a.arrays.size(), 1u);
    putDocument(*f.owner, "events/NEW222", MapValue{{"ownerUid", uid}});
    ASSERT_TRUE(waitUntil([&] { return a.arrays.size() >= 2; }));
    EXPECT_EQ(a.arrays.back()[0], (TopSong{u"Mine"_s, u"A"_s, 13, 2, std::nullopt}));
    for (Charts* charts : {&a, &b, &c})
        charts->token.cancel();
}

// The per-type chart over all events considers at most 1000 events (under rules that let it list them).
TEST(ChartStreams, PerTypeChartReadsAtMost1000Events) {
    ServiceFixture f;
    setRules(f.projectId, uR"(rules_version = '2';
service cloud.firestore {
  match /databases/{database}/documents {
    match /{document=**} {
      allow read: if request.auth != null;
    }
  }
})"_s);
    f.session->signIn(devstack::signUpAnonymous());
    std::vector<Write> writes;
    for (int i = 0; i < 1001; ++i) {
        const std::string event = "events/E" + std::to_string(10000 + i);
        writes.push_back(Write::set(event, MapValue{{"ownerUid", "host"}, {"eventType", "School Dance"}}));
        writes.push_back(Write::set(event + "/requests/r", song("Anthem", "A", 1)));
    }
    putAll(*f.owner, std::move(writes));
    Stream stream = f.service->streamGlobalTopSongsByEventType(u"School Dance"_s);
    Charts charts;
    auto consumer = Charts::consume(&stream, &charts);
    ASSERT_TRUE(waitUntil([&] { return !charts.arrays.empty(); }, std::chrono::seconds(60)));
    ASSERT_EQ(charts.arrays[0].size(), 1u);
    EXPECT_EQ(charts.arrays[0][0].requestCount, 1000);
    charts.token.cancel();
}
