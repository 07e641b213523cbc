// Writes whose call fails after the request went out (cancelled, connection dropped),
// against the scripted service: what the service stores decides whether they happened.
#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
namespace v1 = google::firestore::v1;

namespace {

// Prefix of every stored document name in the scripted project; storedEvent, storedRequest and
// ScriptedService::field all build full names from it, so its project id has to match the
// "demo-scripted" that makeClient is given below.
const std::string root = "projects/demo-scripted/databases/(default)/documents/";
// What the emulator answers a commit that it applied while a listener was going away.
const grpc::Status alreadyCancelled(
    grpc::StatusCode::CANCELLED,
    "call already cancelled. Use ServerCallStreamObserver.setOnCancelHandler() to disable this exception");

// Builds the stored form of an event owned by ownerUid, with cleanOnly false and type Wedding; the
// cases use it both for the DJ's own event and for another host's event that is already at the
// drawn id.
v1::Document storedEvent(const std::string& id, const std::string& ownerUid) {
    v1::Document document;
    document.set_name(root + "events/" + id);
    auto& fields = *document.mutable_fields();
    fields["name"].set_string_value("Someone's Party");
    fields["ownerUid"].set_string_value(ownerUid);
    fields["cleanOnly"].set_boolean_value(false);
    fields["eventType"].set_string_value("Wedding");
    return document;
}

// A request with only a title, enough for the request deletion case to have a document to remove.
v1::Document storedRequest(const std::string& eventId, const std::string& id) {
    v1::Document document;
    document.set_name(root + "events/" + eventId + "/requests/" + id);
    (*document.mutable_fields())["title"].set_string_value("Shout");
    return document;
}

// The service for the DJ "dj-1" over a scripted database of its own. Every drawn code is
// "AAAAAA".
struct ScriptedService {
    // Declared first because members are built in declaration order and db needs the server's
    // endpoint when it is created.
    ScriptedListenServer server;
    std::shared_ptr<EmulatorSession> session =
        std::make_shared<EmulatorSession>(EmulatorUser{u"dj-1"_s, u"token-1"_s, {}, false});
    // The token source always yields "token-1", the same token the session holds, and the client
    // talks to the scripted server instead of the default host.
    std::shared_ptr<firestore::Client> db =
        makeClient(
            u"demo-scripted"_s, [] { return std::optional<QString>(u"token-1"_s); },
            QString::fromStdString(server.endpoint()))
            .client;
    FirestoreService service{db, session, [] { return u"device-1"_s; }, nullptr,
                             [] { return std::uint64_t{0}; }};

    // Returns a field's string value from the stored document, or nullopt when the document or the
    // field is absent; the checks use nullopt to prove that a write removed something or never
    // created it.
    std::optional<std::string> field(const std::string& path, const std::string& name) {
        const auto document = server.document(root + path);
        if (!document || !document->fields().contains(name))
            return std::nullopt;
        return document->fields().at(name).string_value();
    }
};

} // namespace

// A created event whose commit fails after the write was applied is the DJ's event; one
// whose write was not applied, or found another host's event in its place, is an error.
TEST(AmbiguousWrites, EventCreationFollowsTheStoredDocument) {
    // One scripted commit outcome and how createEvent must end: failure 0 means an event is
    // returned, any other value is the error code the call must fail with.
    struct Case {
        const char* what;
        CommitScript script;
        int failure; // 0: created
    };
    const Case cases[] = {
        {"applied, then cancelled", {.failure = alreadyCancelled}, 0},
        {"applied, then the connection dropped", {.dropConnection = true}, 0},
        {"not applied, then cancelled", {.apply = false, .failure = alreadyCancelled}, 1},
        {"not applied, then the connection dropped", {.apply = false, .dropConnection = true}, 14},
        {"another host's event came first, then cancelled",
         {.meanwhile = {storedEvent("AAAAAA", "dj-2")}, .failure = alreadyCancelled},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedService s;
        // A case with a meanwhile document puts another host's event at the drawn id, so
        // afterwards the stored owner must still be "dj-2" instead of absent.
        const bool foreign = !c.script.meanwhile.empty();
        // Set before createEvent so that the single commit the call makes gets this outcome.
        s.server.scriptCommit(c.script);
        if (c.failure == 0) {
            std::optional<Event> event;
            // The try turns a throw into a test failure while the checks below still run,
            // comparing against an empty event.
            try {
                event = run(s.service.createEvent(u"Prom Night"_s, true, u"School Dance"_s));
            } catch (const std::exception& error) {
                ADD_FAILURE() << "creation failed: " << error.what();
            }
            // createdAt is taken from the result because the service sets it, so only the other
            // fields are really compared.
            EXPECT_EQ(event, (Event{u"AAAAAA"_s, u"Prom Night"_s, event ? event->createdAt : QDateTime(),
                                    true, u"School Dance"_s}));
            // The stored owner shows that the applied write, and not the call's status, made this
            // a success.
            EXPECT_EQ(s.field("events/AAAAAA", "ownerUid"), "dj-1");
        } else {
            const auto error = failureOf(s.service.createEvent(u"Prom Night"_s, true, u"School Dance"_s));
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain(), errordomain::firestore);
            EXPECT_EQ(error->code(), c.failure);
            // A write that was not applied leaves no event, and a foreign event keeps its owner.
            EXPECT_EQ(s.field("events/AAAAAA", "ownerUid"),
                      foreign ? std::optional<std::string>("dj-2") : std::nullopt);
        }
        // One commit in every case shows the outcome came from reading what is stored, not from
        // sending the write again.
        EXPECT_EQ(s.server.commitsReceived(), 1) << "nothing is written again";
    }
}

// The changes of an event and the deletions end the same way: applied is done, not applied
// is the call's error.
TEST(AmbiguousWrites, UpdatesAndDeletionsFollowTheStoredDocument) {
    // Pairs each call with a check on the stored documents that tells whether its write took
    // effect.
    struct Operation {
        const char* what;
        std::function<QCoro::Task<>(FirestoreService&)> run;
        std::function<bool(ScriptedService&)> applied;
    };
    const Operation operations[] = {
        {"clean-only flag", [](FirestoreService& f) { return f.updateCleanOnly(u"EVT123"_s, true); },
         [](ScriptedService& s) {
             // The event is seeded with cleanOnly false, so true here means the update was
             // applied.
             return s.server.document(root + "events/EVT123")->fields().at("cleanOnly").boolean_value();
         }},
        {"event type removed",
         [](FirestoreService& f) { return f.updateEventType(u"EVT123"_s, std::nullopt); },
         [](ScriptedService& s) { return !s.field("events/EVT123", "eventType"); }},
        {"soft deletion", [](FirestoreService& f) { return f.deleteEvent(u"EVT123"_s); },
         [](ScriptedService& s) {
             // Soft deletion counts as applied when ownerUid is gone while the document, with its
             // name, still exists.
             return !s.field("events/EVT123", "ownerUid") && s.field("events/EVT123", "name");
         }},
        {"request deletion", [](FirestoreService& f) { return f.deleteRequest(u"EVT123"_s, u"R1"_s); },
         [](ScriptedService& s) { return !s.server.document(root + "events/EVT123/requests/R1"); }},
    };
    for (const Operation& operation : operations) {
        // Each operation runs twice, with the commit applied and not applied, and both runs get
        // the same cancelled status.
        for (const bool apply : {true, false}) {
            SCOPED_TRACE(std::string(operation.what) + (apply ? ", applied" : ", not applied"));
            ScriptedService s;
            // Both documents are seeded afresh for every run, owned by "dj-1", the service's user.
            s.server.putDocument(storedEvent("EVT123", "dj-1"));
            s.server.putDocument(storedRequest("EVT123", "R1"));
            s.server.scriptCommit({.apply = apply, .failure = alreadyCancelled});
            if (apply) {
                EXPECT_NO_THROW(run(operation.run(s.service)));
            } else {
                const auto error = failureOf(operation.run(s.service));
                ASSERT_TRUE(error.has_value());
                EXPECT_EQ(error->code(), 1);
            }
            // Ties the call's success or failure to whether the stored documents changed.
            EXPECT_EQ(operation.applied(s), apply);
            EXPECT_EQ(s.server.commitsReceived(), 1) << "nothing is written again";
        }
    }
}
