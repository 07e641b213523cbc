#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::DeleteField;
using firestore::MapValue;
using firestore::Write;

namespace {

constexpr int allowed = 0;
constexpr int refused = 7;

// A project under the tree's rules holding one DJ's live and soft-deleted events with
// requests of both kinds; clients act as the DJ or as someone else.
struct DeletionRules {
    QString projectId = devstack::freshProjectId();
    std::shared_ptr<firestore::Client> owner = makeOwnerClient(projectId);

    DeletionRules() {
        setRules(projectId, devstackRules());
        for (const auto& [id, field] : {std::pair<std::string, std::string>{"LIVE11", "ownerUid"},
                                        {"GONE11", FirestoreService::formerOwnerField}}) {
            putDocument(*owner, "events/" + id, MapValue{{field, "dj"}, {"name", "Party"}});
            putDocument(*owner, "events/" + id + "/requests/r1", MapValue{{"title", "Song"}});
            putDocument(*owner, "requests/top-" + id, MapValue{{"eventId", id}, {"title", "Song"}});
        }
        putDocument(*owner, "users/dj", MapValue{{"name", "DJ"}});
    }

    std::shared_ptr<firestore::Client> as(const QString& uid, const QString& provider = u"apple.com"_s) {
        const QString token = devstack::unsignedIdToken(uid, provider);
        return makeClient(projectId, [token] { return std::optional<QString>(token); }).client;
    }
    int write(const std::shared_ptr<firestore::Client>& db, Write write) {
        auto result = run(commitOnce(db, std::move(write)));
        return result ? allowed : static_cast<int>(result.error().code);
    }
    int query(const std::shared_ptr<firestore::Client>& db, firestore::Query query) {
        auto result = run(runQueryOnce(db, std::move(query)));
        return result ? allowed : static_cast<int>(result.error().code);
    }
};

} // namespace

// Another user neither finds the DJ's soft-deleted events nor deletes anything the account
// deletion deletes; the DJ does, each side by side.
TEST(AccountDeletionRules, OnlyTheDjDeletesTheAccountsDocuments) {
    DeletionRules f;
    auto dj = f.as(u"dj"_s);
    auto other = f.as(u"other"_s);
    EXPECT_EQ(f.query(dj, firestore::Query("events").whereEqual(FirestoreService::formerOwnerField, "dj")),
              allowed);
    EXPECT_EQ(
        f.query(other, firestore::Query("events").whereEqual(FirestoreService::formerOwnerField, "other")),
        allowed);

    for (const std::string id : {"LIVE11", "GONE11"}) {
        SCOPED_TRACE(id);
        for (const std::string& path :
             {"requests/top-" + id, "events/" + id + "/requests/r1", "events/" + id}) {
            EXPECT_EQ(f.write(other, Write::remove(path)), refused) << path;
            EXPECT_EQ(f.write(dj, Write::remove(path)), allowed) << path;
        }
    }
    EXPECT_EQ(f.write(other, Write::remove("users/dj")), refused);
    EXPECT_EQ(f.write(dj, Write::remove("users/dj")), allowed);
}

// The former owner is written only as the writer's own uid, by the owner's soft deletion,
// and never on creation: nobody can make an event deletable by someone else.
TEST(AccountDeletionRules, TheFormerOwnerIsOnlyEverTheWriter) {
    DeletionRules f;
    auto dj = f.as(u"dj"_s);
    const char* former = FirestoreService::formerOwnerField;
    EXPECT_EQ(
        f.write(dj, Write::update("events/LIVE11", MapValue{{"ownerUid", DeleteField{}}, {former, "other"}})),
        refused);
    EXPECT_EQ(f.write(dj, Write::merge("events/LIVE11", MapValue{{former, "other"}})), refused);
    EXPECT_EQ(
        f.write(dj, Write::update("events/LIVE11", MapValue{{"ownerUid", DeleteField{}}, {former, "dj"}})),
        allowed);
    // A soft-deleted event does not change any more, not even its former owner.
    EXPECT_EQ(f.write(dj, Write::merge("events/GONE11", MapValue{{former, "dj"}, {"name", "Back"}})),
              refused);
    EXPECT_EQ(f.write(dj, Write::create("events/NEW111", MapValue{{"ownerUid", "dj"}, {former, "other"}})),
              refused);
    EXPECT_EQ(f.write(dj, Write::create("events/NEW222", MapValue{{"ownerUid", "dj"}, {"name", "New"}})),
              allowed);
}

// Requests whose event is soft-deleted, or whose event document is gone, are not left to
// whoever comes: another DJ and a guest neither list nor delete them, whatever the join code
// they know; the soft-deleted event's former owner alone does.
TEST(AccountDeletionRules, RequestsOfAGoneEventAreNobodyElses) {
    DeletionRules f;
    putDocument(*f.owner, "events/LEFT11/requests/r1", MapValue{{"title", "Song"}});
    putDocument(*f.owner, "requests/top-LEFT11", MapValue{{"eventId", "LEFT11"}, {"title", "Song"}});
    struct Caller {
        const char* name;
        std::shared_ptr<firestore::Client> db;
    };
    const Caller callers[] = {{"another DJ", f.as(u"other"_s)}, {"guest", f.as(u"guest"_s, u"anonymous"_s)}};
    for (const Caller& caller : callers) {
        for (const std::string id : {"LEFT11", "GONE11"}) {
            SCOPED_TRACE(std::string(caller.name) + " " + id);
            EXPECT_EQ(f.query(caller.db, firestore::Query("requests").whereEqual("eventId", id)), refused);
            EXPECT_EQ(f.write(caller.db, Write::remove("requests/top-" + id)), refused);
            EXPECT_EQ(f.write(caller.db, Write::remove("events/" + id + "/requests/r1")), refused);
        }
    }
    auto dj = f.as(u"dj"_s);
    EXPECT_EQ(f.query(dj, firestore::Query("requests").whereEqual("eventId", "GONE11")), allowed);
    EXPECT_EQ(f.write(dj, Write::remove("requests/top-GONE11")), allowed);
    EXPECT_EQ(f.write(dj, Write::remove("events/GONE11/requests/r1")), allowed);
}
