/*
 * Checks Write::isReflectedIn against a table that pairs writes with the snapshots read back for
 * them. Each row tests one rule for how a create, set, merge, update or remove must show in a
 * stored document. The stored and missing helpers build every snapshot.
 */
#include "platform/firestore/Write.h"

#include <gtest/gtest.h>

using namespace velmor::firestore;

namespace {

// Every snapshot built here exists and has the same id and path the writes target, so only the
// data decides each case.
DocumentSnapshot stored(MapValue data) {
    return DocumentSnapshot{"E", "events/E", true, std::move(data), Timestamp{1700000000, 0}};
}
// Snapshot of a document that does not exist, with no data and no time; every write fails against
// it except a remove.
const DocumentSnapshot missing{"E", "events/E", false, {}, std::nullopt};
// Put into read-back data wherever the write held ServerTimestamp{}; the "no server time yet" case
// shows that text in that place does not count as a match.
const Timestamp when{1700000000, 5};

} // namespace

// A document read back shows a write applied exactly when it holds what the write gave:
// a server time stands for any timestamp, a deleted field is absent, a replaced document
// has no other field, a removed one is gone.
TEST(WriteReadBack, StoredDocumentShowsTheWrite) {
    const MapValue event{{"name", "Prom"}, {"ownerUid", "dj-1"}, {"createdAt", ServerTimestamp{}}};
    struct Case {
        const char* what;
        Write write;
        DocumentSnapshot document;
        bool reflected;
    };
    // Create and set need the stored fields to equal the written ones exactly: a 2 read as 2.0
    // fails, and so does an extra nested key. Merge and update check only the fields they name, so
    // other stored fields may remain.
    const Case cases[] = {
        {"created", Write::create("events/E", event),
         stored({{"name", "Prom"}, {"ownerUid", "dj-1"}, {"createdAt", when}}), true},
        {"created by another owner", Write::create("events/E", event),
         stored({{"name", "Prom"}, {"ownerUid", "dj-2"}, {"createdAt", when}}), false},
        {"created, no server time yet", Write::create("events/E", event),
         stored({{"name", "Prom"}, {"ownerUid", "dj-1"}, {"createdAt", "soon"}}), false},
        {"created, with a field more", Write::create("events/E", event),
         stored({{"name", "Prom"}, {"ownerUid", "dj-1"}, {"createdAt", when}, {"cleanOnly", true}}), false},
        {"not created", Write::create("events/E", event), missing, false},
        {"replaced, nested map whole",
         Write::set("events/E", {{"m", MapValue{{"a", 1}, {"t", ServerTimestamp{}}}}}),
         stored({{"m", MapValue{{"a", 1}, {"t", when}}}}), true},
        {"replaced, nested map with more", Write::set("events/E", {{"m", MapValue{{"a", 1}}}}),
         stored({{"m", MapValue{{"a", 1}, {"b", 2}}}}), false},
        {"integer is not a double", Write::set("events/E", {{"n", 2}}), stored({{"n", 2.0}}), false},
        {"merged among other fields", Write::merge("events/E", {{"cleanOnly", true}}),
         stored({{"name", "Prom"}, {"cleanOnly", true}}), true},
        {"merge not applied", Write::merge("events/E", {{"cleanOnly", true}}),
         stored({{"name", "Prom"}, {"cleanOnly", false}}), false},
        {"merged field deleted", Write::merge("events/E", {{"eventType", DeleteField{}}}),
         stored({{"name", "Prom"}}), true},
        {"merged field still there", Write::merge("events/E", {{"eventType", DeleteField{}}}),
         stored({{"eventType", "Wedding"}}), false},
        {"merge into a missing document", Write::merge("events/E", {{"eventType", DeleteField{}}}), missing,
         false},
        {"updated", Write::update("events/E", {{"ownerUid", DeleteField{}}}), stored({{"name", "Prom"}}),
         true},
        {"update of a missing document", Write::update("events/E", {{"ownerUid", DeleteField{}}}), missing,
         false},
        {"removed", Write::remove("events/E"), missing, true},
        {"not removed", Write::remove("events/E"), stored({}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.write.isReflectedIn(c.document), c.reflected) << c.what;
}
