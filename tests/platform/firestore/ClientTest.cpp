#include "platform/firestore/Client.h"

#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/support/DevStack.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace velmor::firestore;
using namespace velmor::test;

namespace {

class FirestoreClient : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so project must stay above client, which reads
    // it in its initialiser.
    std::string project = freshProject();
    Client client{emulatorSettings(project)};
};

// Whole seconds since the system clock's epoch, used below to check that server-filled timestamps
// lie within two minutes of local time.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Every value kind comes back as written, integers and doubles kept apart, odd field names included.
TEST_F(FirestoreClient, ValuesOfEveryKindRoundTrip) {
    // Covers both int64 extremes, a whole-valued double, infinity, nested maps and arrays, empty
    // containers and a field name holding a space, a dot and a backtick.
    const MapValue data{
        {"text", "héllo ✓"},
        {"empty", ""},
        {"int", std::numeric_limits<std::int64_t>::min()},
        {"intMax", std::numeric_limits<std::int64_t>::max()},
        {"double", 2.5},
        {"wholeDouble", 3.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"yes", true},
        {"no", false},
        {"when", Timestamp{1700000000, 123456000}},
        {"nothing", Null{}},
        {"map", MapValue{{"inner", MapValue{{"deep", 1}}}, {"list", ArrayValue{1, "two"}}}},
        {"array", ArrayValue{Null{}, 1, 1.5, "s", MapValue{{"k", true}, {"list", ArrayValue{2}}}}},
        {"emptyArray", ArrayValue{}},
        {"emptyMap", MapValue{}},
        {"with space.and`tick", "odd name"},
    };
    const auto written = commit(client, {Write::set("things/all", data)});
    ASSERT_TRUE(written) << written.error().message;

    const auto read = get(client, "things/all");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(read->exists);
    EXPECT_EQ(read->id, "all");
    EXPECT_EQ(read->path, "things/all");
    EXPECT_TRUE(read->updateTime.has_value());
    EXPECT_EQ(read->data, data);
    // Checks the kind on its own, so a read that turned 3.0 into the integer 3 fails even if the
    // comparison above did not tell the two apart.
    EXPECT_TRUE(read->data.at("wholeDouble").is<double>());
}

// A missing document reads as a snapshot that does not exist, not as an error.
TEST_F(FirestoreClient, MissingDocumentReadsAsNotExisting) {
    // The read succeeds: exists is false, the id and path come from the requested path, and the
    // data is empty.
    const auto read = get(client, "events/NOPE42");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_FALSE(read->exists);
    EXPECT_EQ(read->id, "NOPE42");
    EXPECT_EQ(read->path, "events/NOPE42");
    EXPECT_TRUE(read->data.empty());
}

// Equality filters combine with AND; orders and limits shape the result, nested collections included.
TEST_F(FirestoreClient, QueriesFilterOrderAndLimit) {
    std::vector<Write> writes;
    const struct {
        const char* id;
        const char* owner;
        const char* type;
        // Scores differ on every row, so each ordering case below has one right answer.
        std::int64_t score;
    } rows[] = {{"a", "u1", "wedding", 5},
                {"b", "u1", "club", 9},
                {"c", "u2", "wedding", 7},
                {"d", "u1", "wedding", 1},
                {"e", "u1", "wedding", 3}};
    for (const auto& row : rows)
        writes.push_back(Write::set(std::string("events/E/requests/") + row.id,
                                    {{"owner", row.owner}, {"type", row.type}, {"score", row.score}}));
    ASSERT_TRUE(commit(client, writes));

    // Worked case for "two filters": the u1 weddings are a (5), d (1) and e (3), and by score
    // descending they give a, e, d. For "filter, order, limit", the weddings a 5, c 7, d 1 and e 3
    // leave only c.
    const Query requests("events/E/requests");
    const struct {
        const char* name;
        Query query;
        std::vector<std::string> expected;
    } cases[] = {
        {"all by score, highest first", requests.orderBy("score", true), {"b", "c", "a", "e", "d"}},
        {"ascending with limit", requests.orderBy("score").limit(2), {"d", "e"}},
        {"one filter", requests.whereEqual("owner", "u2"), {"c"}},
        {"two filters",
         requests.whereEqual("owner", "u1").whereEqual("type", "wedding").orderBy("score", true),
         {"a", "e", "d"}},
        {"filter, order, limit",
         requests.whereEqual("type", "wedding").orderBy("score", true).limit(1),
         {"c"}},
        {"nothing matches", requests.whereEqual("owner", "nobody"), {}},
        {"integer filter", requests.whereEqual("score", 9), {"b"}},
        {"other collection is empty", Query("events/F/requests"), {}},
    };
    for (const auto& c : cases) {
        const auto result = run(client, c.query);
        ASSERT_TRUE(result) << c.name << ": " << result.error().message;
        EXPECT_EQ(ids(*result), c.expected) << c.name;
        // Results from a direct call are expected never to be marked as coming from a cache.
        EXPECT_FALSE(result->fromCache);
        for (const auto& document : result->documents)
            EXPECT_EQ(document.path, "events/E/requests/" + document.id);
    }
}

// Each write kind: set replaces, merge keeps other fields, update needs the document, create needs its
// absence.
TEST_F(FirestoreClient, WriteKindsAndTheirPreconditions) {
    ASSERT_TRUE(commit(
        client, {Write::set("events/A", {{"name", "Party"}, {"cleanOnly", true}, {"eventType", "club"}})}));

    // The merge changes cleanOnly and deletes eventType but keeps name. The plain set that follows
    // replaces the whole document.
    ASSERT_TRUE(
        commit(client, {Write::merge("events/A", {{"cleanOnly", false}, {"eventType", DeleteField{}}})}));
    EXPECT_EQ(get(client, "events/A")->data, (MapValue{{"name", "Party"}, {"cleanOnly", false}}));

    ASSERT_TRUE(commit(client, {Write::set("events/A", {{"only", 1}})}));
    EXPECT_EQ(get(client, "events/A")->data, (MapValue{{"only", 1}}));

    // One update can delete a field and add another in the same map.
    ASSERT_TRUE(commit(client, {Write::update("events/A", {{"only", DeleteField{}}, {"added", "x"}})}));
    EXPECT_EQ(get(client, "events/A")->data, (MapValue{{"added", "x"}}));

    // Updating a missing document fails with notFound and does not create it.
    const auto updateMissing =
        commit(client, {Write::update("events/MISSING", {{"ownerUid", DeleteField{}}})});
    ASSERT_FALSE(updateMissing);
    EXPECT_EQ(updateMissing.error().code, ErrorCode::notFound);
    EXPECT_FALSE(updateMissing.error().message.empty());
    EXPECT_FALSE(get(client, "events/MISSING")->exists);

    ASSERT_TRUE(commit(client, {Write::create("events/B", {{"name", "New"}})}));
    // A second create of an existing document fails with code 6 (ALREADY_EXISTS) and leaves the
    // first data in place.
    const auto createAgain = commit(client, {Write::create("events/B", {{"name", "Other"}})});
    ASSERT_FALSE(createAgain);
    EXPECT_EQ(createAgain.error().code, ErrorCode::alreadyExists);
    EXPECT_EQ(createAgain.error().numericCode(), 6);
    EXPECT_EQ(get(client, "events/B")->data, (MapValue{{"name", "New"}}));

    // A merge on an absent document creates it.
    ASSERT_TRUE(commit(client, {Write::merge("events/C", {{"cleanOnly", true}})}));
    EXPECT_EQ(get(client, "events/C")->data, (MapValue{{"cleanOnly", true}}));

    // Removing a document that never existed does not fail the commit.
    ASSERT_TRUE(commit(client, {Write::remove("events/B"), Write::remove("events/NEVER")}));
    EXPECT_FALSE(get(client, "events/B")->exists);
}

// A failing write in a commit leaves the others unapplied.
TEST_F(FirestoreClient, CommitIsAtomic) {
    ASSERT_TRUE(commit(client, {Write::set("events/X", {{"n", 1}})}));
    // The set of Y comes first in the list, yet the failing create of X keeps it from being
    // applied.
    const auto result =
        commit(client, {Write::set("events/Y", {{"n", 2}}), Write::create("events/X", {{"n", 3}})});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, ErrorCode::alreadyExists);
    EXPECT_FALSE(get(client, "events/Y")->exists);
    EXPECT_EQ(get(client, "events/X")->data, (MapValue{{"n", 1}}));
}

// Server-time markers are filled with the server's time, also inside maps and in merges.
TEST_F(FirestoreClient, ServerTimestampIsFilledIn) {
    // Markers sit at the top level, inside a nested map and, in the next commit, in a merge.
    ASSERT_TRUE(
        commit(client, {Write::set("events/T", {{"createdAt", ServerTimestamp{}},
                                                {"meta", MapValue{{"at", ServerTimestamp{}}, {"v", 1}}},
                                                {"name", "n"}})}));
    ASSERT_TRUE(commit(client, {Write::merge("events/T", {{"touchedAt", ServerTimestamp{}}})}));
    const auto read = get(client, "events/T");
    ASSERT_TRUE(read);
    // A tolerance of 120 seconds absorbs clock differences between the test machine and the
    // server.
    for (const Value* v : {&read->data.at("createdAt"), &read->data.at("touchedAt"),
                           &read->data.at("meta").get<MapValue>()->at("at")}) {
        const auto* t = v->get<Timestamp>();
        ASSERT_NE(t, nullptr);
        EXPECT_LE(std::abs(t->seconds - nowSeconds()), 120);
    }
    // Fields without markers are stored as written.
    EXPECT_EQ(read->data.at("name"), Value("n"));
    EXPECT_EQ(read->data.at("meta").get<MapValue>()->at("v"), Value(1));
}

// Malformed paths and misplaced markers fail in the client with INVALID_ARGUMENT and a message.
TEST_F(FirestoreClient, MalformedRequestsFailWithInvalidArgument) {
    // In order: a single-segment path that names a collection, an empty segment, DeleteField in a
    // plain set, DeleteField nested inside a map value of a merge, and ServerTimestamp inside an
    // array.
    const Result<void> results[] = {
        commit(client, {Write::set("events", {{"a", 1}})}),
        commit(client, {Write::set("events//x", {{"a", 1}})}),
        commit(client, {Write::set("events/A", {{"gone", DeleteField{}}})}),
        commit(client, {Write::merge("events/A", {{"m", MapValue{{"gone", DeleteField{}}}}})}),
        commit(client, {Write::set("events/A", {{"list", ArrayValue{ServerTimestamp{}}}})}),
    };
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, ErrorCode::invalidArgument);
        EXPECT_FALSE(result.error().message.empty());
    }
    // A collection path read as a document, and below, a document path queried as a collection.
    const auto badRead = get(client, "events");
    ASSERT_FALSE(badRead);
    EXPECT_EQ(badRead.error().code, ErrorCode::invalidArgument);
    const auto badQuery = run(client, Query("events/A"));
    ASSERT_FALSE(badQuery);
    EXPECT_EQ(badQuery.error().code, ErrorCode::invalidArgument);
}

// The rules see the bearer ID token as request.auth: a stranger is refused with PERMISSION_DENIED.
TEST_F(FirestoreClient, RulesRefuseWithPermissionDenied) {
    // alice carries a token made by unsignedIdToken, while anonymous is given no token at all.
    Client alice(emulatorSettings(project, velmor::test::devstack::unsignedIdToken("alice").toStdString()));
    Client anonymous(emulatorSettings(project, std::nullopt));

    ASSERT_TRUE(commit(alice, {Write::create("events/AL1", {{"ownerUid", "alice"}, {"name", "Mine"}})}));
    // The rules refuse a create whose ownerUid is not the caller.
    const auto stolen = commit(alice, {Write::create("events/AL2", {{"ownerUid", "bob"}})});
    ASSERT_FALSE(stolen);
    EXPECT_EQ(stolen.error().code, ErrorCode::permissionDenied);
    EXPECT_FALSE(stolen.error().message.empty());

    const auto unsignedRead = get(anonymous, "events/AL1");
    ASSERT_FALSE(unsignedRead);
    // Code 7 is PERMISSION_DENIED.
    EXPECT_EQ(unsignedRead.error().numericCode(), 7);
    const auto unsignedQuery = run(anonymous, Query("events"));
    ASSERT_FALSE(unsignedQuery);
    EXPECT_EQ(unsignedQuery.error().code, ErrorCode::permissionDenied);
    // The test expects topSongs to be queryable without a token.
    EXPECT_TRUE(run(anonymous, Query("topSongs")));
}

// An unreachable endpoint fails with UNAVAILABLE instead of hanging.
TEST(FirestoreClientOffline, UnreachableEndpointIsUnavailable) {
    Client client(emulatorSettings(freshProject(), std::string("owner"), "127.0.0.1:1"));
    const auto result = get(client, "events/A");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, ErrorCode::unavailable);
}

// Destroying the client silences callbacks of calls still in flight.
TEST(FirestoreClientLifetime, NoCallbackAfterDestruction) {
    // The callback would set called. pause gives a reply 300 ms to arrive, and called must still
    // be false afterwards.
    bool called = false;
    {
        Client client(emulatorSettings(freshProject()));
        client.getDocument("events/A", [&](Result<DocumentSnapshot>) { called = true; });
    }
    pause(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
}
