#include "backend/FirestoreCalls.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::DeleteField;
using firestore::MapValue;
using firestore::ServerTimestamp;
using firestore::Write;

namespace {

constexpr int allowed = 0;
constexpr int refused = 7;
constexpr int notFound = 5;

// One project under the tree's rules, with clients acting as different users.
struct RulesFixture {
    QString projectId = devstack::freshProjectId();
    std::shared_ptr<firestore::Client> owner = makeOwnerClient(projectId);

    RulesFixture() {
        setRules(projectId, devstackRules());
        putDocument(*owner, "events/HOST22",
                    MapValue{{"ownerUid", "host"}, {"name", "Gala"}, {"cleanOnly", false}});
        putDocument(*owner, "events/GONE22", MapValue{{"name", "Deleted"}, {"cleanOnly", false}});
        putDocument(*owner, "events/HOST22/requests/r1", MapValue{{"title", "Song"}});
        putDocument(*owner, "events/HOST22/requests/r2", MapValue{{"title", "Other"}});
        putDocument(*owner, "topSongs/s1", MapValue{{"title", "Song"}, {"rank", 1}});
    }

    // A client whose calls carry an unsigned ID token of the user (none: no token at all).
    std::shared_ptr<firestore::Client> as(const QString& uid, const QString& provider = u"apple.com"_s) {
        const std::optional<QString> token =
            uid.isEmpty() ? std::nullopt : std::optional<QString>(devstack::unsignedIdToken(uid, provider));
        return makeClient(projectId, [token] { return token; }).client;
    }

    int write(const std::shared_ptr<firestore::Client>& db, Write write) {
        auto result = run(commitOnce(db, std::move(write)));
        return result ? 0 : static_cast<int>(result.error().code);
    }
    int read(const std::shared_ptr<firestore::Client>& db, const std::string& path) {
        auto result = run(getDocumentOnce(db, path));
        return result ? 0 : static_cast<int>(result.error().code);
    }
    int query(const std::shared_ptr<firestore::Client>& db, firestore::Query query) {
        auto result = run(runQueryOnce(db, std::move(query)));
        return result ? 0 : static_cast<int>(result.error().code);
    }
};

MapValue newEvent(const char* ownerUid) {
    return MapValue{
        {"name", "New"}, {"createdAt", ServerTimestamp{}}, {"ownerUid", ownerUid}, {"cleanOnly", false}};
}

} // namespace

// Only a signed-in, non-anonymous user creates an event, and only with its own uid as owner.
TEST(AccessRules, EventCreation) {
    RulesFixture f;
    EXPECT_EQ(f.write(f.as(u"host"_s), Write::create("events/NEW222", newEvent("host"))), allowed);
    EXPECT_EQ(f.write(f.as(u"anon"_s, u"anonymous"_s), Write::create("events/NEW333", newEvent("anon"))),
              refused);
    EXPECT_EQ(f.write(f.as(u"host"_s), Write::create("events/NEW444", newEvent("other"))), refused);
    EXPECT_EQ(f.write(f.as({}), Write::create("events/NEW555", newEvent(""))), refused);
}

// Only the owner changes or soft-deletes an event; nobody hands it on or claims an owner-less one.
TEST(AccessRules, EventUpdatesAndSoftDeletion) {
    RulesFixture f;
    auto host = f.as(u"host"_s);
    auto other = f.as(u"other"_s);
    EXPECT_EQ(f.write(host, Write::merge("events/HOST22", MapValue{{"cleanOnly", true}})), allowed);
    EXPECT_EQ(f.write(other, Write::merge("events/HOST22", MapValue{{"cleanOnly", true}})), refused);
    EXPECT_EQ(f.write(host, Write::merge("events/HOST22", MapValue{{"eventType", DeleteField{}}})), allowed);
    EXPECT_EQ(f.write(other, Write::merge("events/HOST22", MapValue{{"eventType", "Wedding"}})), refused);

    EXPECT_EQ(f.write(host, Write::merge("events/HOST22", MapValue{{"ownerUid", "other"}})), refused);
    EXPECT_EQ(f.write(other, Write::merge("events/GONE22", MapValue{{"ownerUid", "other"}})), refused);
    EXPECT_EQ(f.write(other, Write::merge("events/GONE22", MapValue{{"cleanOnly", true}})), refused);

    EXPECT_EQ(f.write(other, Write::update("events/HOST22", MapValue{{"ownerUid", DeleteField{}}})), refused);
    EXPECT_EQ(f.write(host, Write::update("events/HOST22", MapValue{{"ownerUid", DeleteField{}}})), allowed);
    // Once deleted, the former owner cannot take the event back.
    EXPECT_EQ(f.write(host, Write::merge("events/HOST22", MapValue{{"ownerUid", "host"}})), refused);
    // An update of a missing event writes nothing and reports not-found, not access denied.
    EXPECT_EQ(f.write(host, Write::update("events/NONE22", MapValue{{"ownerUid", DeleteField{}}})), notFound);
    EXPECT_FALSE(readDocument(*f.owner, "events/NONE22").exists);
}

// Only the event's owner deletes its requests, and whole events only their owner.
TEST(AccessRules, Deletions) {
    RulesFixture f;
    EXPECT_EQ(f.write(f.as(u"other"_s), Write::remove("events/HOST22/requests/r1")), refused);
    EXPECT_EQ(f.write(f.as(u"host"_s), Write::remove("events/HOST22/requests/r1")), allowed);
    EXPECT_EQ(f.write(f.as(u"other"_s), Write::remove("events/HOST22")), refused);
    EXPECT_EQ(f.write(f.as(u"host"_s), Write::remove("events/HOST22")), allowed);
    EXPECT_EQ(f.write(f.as(u"host"_s), Write::create("events/HOST22/requests/r9", MapValue{{"title", "x"}})),
              refused);
}

// One event is read by its code by any signed-in user (guests included); events are listed by a
// query on the caller's own "ownerUid", or by a DJ for one event type (the charts by type), never by
// guests; an event's requests stay readable; the top-level requests, which name their event, are
// read one at a time, and listed only by the owner or the former owner of the event queried; the
// chart is public.
TEST(AccessRules, Reads) {
    RulesFixture f;
    putDocument(*f.owner, "events/ANON22",
                MapValue{{"ownerUid", "anon"}, {"name", "Mine"}, {"cleanOnly", false}});
    putDocument(*f.owner, "events/PAST22", MapValue{{"formerOwnerUid", "host"}, {"name", "Past"}});
    putDocument(*f.owner, "requests/t1", MapValue{{"eventId", "HOST22"}, {"title", "Song"}});
    putDocument(*f.owner, "requests/t2", MapValue{{"eventId", "PAST22"}, {"title", "Song"}});
    auto host = f.as(u"host"_s);
    auto other = f.as(u"other"_s);
    auto guest = f.as(u"guest"_s, u"anonymous"_s);
    auto anon = f.as(u"anon"_s, u"anonymous"_s);
    auto nobody = f.as({});
    using firestore::Query;
    const Query hostsEvents = Query("events").whereEqual("ownerUid", "host");
    const struct {
        const char* name;
        int allowedOrNot;
        std::function<int()> attempt;
    } cases[] = {
        {"a guest opens an event by its code", allowed, [&] { return f.read(guest, "events/HOST22"); }},
        {"nobody signed in opens an event", refused, [&] { return f.read(nobody, "events/HOST22"); }},
        {"the host lists its events, newest first", allowed,
         [&] { return f.query(host, hostsEvents.orderBy("createdAt", true).limit(100)); }},
        {"the host lists its events of one type", allowed,
         [&] { return f.query(host, hostsEvents.whereEqual("eventType", "Wedding")); }},
        {"an anonymous user lists its own events", allowed,
         [&] { return f.query(anon, Query("events").whereEqual("ownerUid", "anon")); }},
        {"another user lists the host's events", refused, [&] { return f.query(guest, hostsEvents); }},
        {"anyone lists every event", refused, [&] { return f.query(host, Query("events")); }},
        {"a DJ lists the events of one type, at most 1000", allowed,
         [&] { return f.query(host, Query("events").whereEqual("eventType", "Wedding").limit(1000)); }},
        {"a DJ lists the events of one type without a limit", refused,
         [&] { return f.query(host, Query("events").whereEqual("eventType", "Wedding")); }},
        {"a guest lists the events of one type", refused,
         [&] { return f.query(guest, Query("events").whereEqual("eventType", "Wedding").limit(1000)); }},
        {"nobody signed in lists the host's events", refused, [&] { return f.query(nobody, hostsEvents); }},
        {"a guest lists an event's requests", allowed,
         [&] { return f.query(guest, Query("events/HOST22/requests").orderBy("score", true)); }},
        {"a guest reads one request", allowed, [&] { return f.read(guest, "events/HOST22/requests/r1"); }},
        {"nobody signed in lists requests", refused,
         [&] { return f.query(nobody, Query("events/HOST22/requests")); }},
        {"a guest reads one top-level request", allowed, [&] { return f.read(guest, "requests/t1"); }},
        {"a guest lists every top-level request", refused, [&] { return f.query(guest, Query("requests")); }},
        {"a guest lists an event's top-level requests", refused,
         [&] { return f.query(guest, Query("requests").whereEqual("eventId", "HOST22")); }},
        {"another DJ lists an event's top-level requests", refused,
         [&] { return f.query(other, Query("requests").whereEqual("eventId", "HOST22")); }},
        {"another DJ lists a soft-deleted event's top-level requests", refused,
         [&] { return f.query(other, Query("requests").whereEqual("eventId", "PAST22")); }},
        {"the owner lists every top-level request", refused,
         [&] { return f.query(host, Query("requests")); }},
        {"the owner lists its event's top-level requests", allowed,
         [&] { return f.query(host, Query("requests").whereEqual("eventId", "HOST22")); }},
        {"the former owner lists its soft-deleted event's top-level requests", allowed,
         [&] { return f.query(host, Query("requests").whereEqual("eventId", "PAST22")); }},
        {"nobody signed in reads the chart", allowed,
         [&] { return f.query(nobody, Query("topSongs").orderBy("rank")); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.attempt(), c.allowedOrNot) << c.name;
}
