/*
 * Writes sample documents into the emulator through the fixture's owner client, reads each
 * collection back as snapshots, and checks how FirestoreService's static parsers (parseEvent,
 * parseRequest, parseTopSong) turn stored fields into records. Each test builds a ServiceFixture,
 * passes its documents to writeAndRead, then looks snapshots up by document id. The UTC times
 * taken around the read bound any createdAt that a parser fills in when the stored value is
 * missing or of the wrong kind.
 */
#include "backend/FirestoreService.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using firestore::MapValue;
using firestore::Query;
using firestore::Timestamp;

namespace {

// Snapshots keyed by document id, plus UTC times taken just before and just after the read.
// Parsing runs later than both, so a defaulted time is checked against before and against the
// current time, not against after.
struct Parsed {
    QDateTime before;
    QDateTime after;
    std::map<std::string, firestore::DocumentSnapshot> documents;
};

// Writes the documents through the emulator and reads them back as the streams see them.
Parsed writeAndRead(ServiceFixture& f, const std::string& collection,
                    const std::vector<std::pair<std::string, MapValue>>& documents) {
    // Each document goes to "collection/id", e.g. "events" and "EMPTY1" give "events/EMPTY1".
    for (const auto& [id, data] : documents)
        putDocument(*f.owner, collection + "/" + id, data);
    Parsed parsed;
    // Taken only after every write, so a time a parser makes up later can never be earlier than
    // this.
    parsed.before = QDateTime::currentDateTimeUtc();
    for (auto& document : readCollection(*f.owner, collection))
        parsed.documents.emplace(document.id, document);
    parsed.after = QDateTime::currentDateTimeUtc();
    return parsed;
}

} // namespace

// Event documents: any "ownerUid" value makes an event, none makes nothing; wrong kinds take defaults.
TEST(DocumentParsing, EventsFromStoredDocuments) {
    ServiceFixture f;
    // The stored timestamp carries milliseconds, so the expected time below is read with
    // Qt::ISODateWithMs.
    const Timestamp created = timestampAt(u"2026-05-01T10:00:00.250Z"_s);
    auto parsed = writeAndRead(f, "events",
                               {{"EMPTY1", MapValue{{"ownerUid", ""},
                                                    {"name", "Prom"},
                                                    {"createdAt", created},
                                                    {"cleanOnly", true},
                                                    {"eventType", "Wedding"}}},
                                {"NUMBER", MapValue{{"ownerUid", 42}}},
                                {"NOOWNR", MapValue{{"name", "Deleted"}, {"createdAt", created}}},
                                {"WRONGK", MapValue{{"ownerUid", "u1"},
                                                    {"name", 5},
                                                    {"createdAt", "2026-05-01"},
                                                    {"cleanOnly", "yes"},
                                                    {"eventType", "Birthday"}}},
                                {"BADTYP", MapValue{{"ownerUid", "u1"}, {"eventType", 3}}}});

    // at() throws if the id was not read back, so a missing document fails the test instead of
    // parsing a default snapshot.
    auto event = [&](const char* id) { return FirestoreService::parseEvent(parsed.documents.at(id)); };
    // An empty "ownerUid" still makes an event, and every other field is taken as stored.
    EXPECT_EQ(event("EMPTY1"), (Event{u"EMPTY1"_s, u"Prom"_s,
                                      QDateTime::fromString(u"2026-05-01T10:00:00.250Z"_s, Qt::ISODateWithMs),
                                      true, u"Wedding"_s}));
    // A numeric "ownerUid" still yields an event, and the missing name falls back to "Event".
    ASSERT_TRUE(event("NUMBER").has_value());
    EXPECT_EQ(event("NUMBER")->name, u"Event"_s);
    // With no "ownerUid" at all there is no event, even though name and createdAt are present.
    EXPECT_FALSE(event("NOOWNR").has_value());

    // A string name, a string createdAt and a string cleanOnly each fall back to their defaults.
    // The type text "Birthday" is kept, though it names no event type.
    const auto wrong = event("WRONGK");
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(wrong->name, u"Event"_s);
    EXPECT_FALSE(wrong->cleanOnly);
    EXPECT_EQ(wrong->eventType, u"Birthday"_s);
    // The defaulted createdAt lies between the time taken before the read, less one millisecond of
    // slack, and now.
    EXPECT_GE(wrong->createdAt, parsed.before.addMSecs(-1));
    EXPECT_LE(wrong->createdAt, QDateTime::currentDateTimeUtc());
    // A numeric eventType gives no type at all, not a default type.
    EXPECT_FALSE(event("BADTYP")->eventType.has_value());
}

// Request documents: a fractional or non-numeric score counts as missing and falls back to likes − dislikes.
TEST(DocumentParsing, RequestsFromStoredDocuments) {
    ServiceFixture f;
    // A whole-second timestamp, so the expected time is read with plain Qt::ISODate.
    const Timestamp created = timestampAt(u"2026-05-01T10:02:00Z"_s);
    auto parsed = writeAndRead(f, "events/EVT234/requests",
                               {{"counts", MapValue{{"likeCount", 5}, {"dislikeCount", 2}}},
                                {"zero", MapValue{{"likeCount", 5}, {"dislikeCount", 2}, {"score", 0}}},
                                {"fraction", MapValue{{"likeCount", 5}, {"dislikeCount", 2}, {"score", 2.5}}},
                                {"whole", MapValue{{"likeCount", 5}, {"dislikeCount", 2}, {"score", 7.0}}},
                                {"text", MapValue{{"likeCount", 5}, {"dislikeCount", 2}, {"score", "9"}}},
                                {"negative", MapValue{{"likeCount", 1}, {"dislikeCount", 4}}},
                                {"boolcount", MapValue{{"likeCount", true}, {"dislikeCount", 2.5}}},
                                {"empty", MapValue{}},
                                {"full", MapValue{{"title", "Song"},
                                                  {"artist", "Artist"},
                                                  {"notes", "please"},
                                                  {"createdAt", created},
                                                  {"likeCount", 3},
                                                  {"dislikeCount", 1},
                                                  {"score", 11},
                                                  {"artworkURL", "https://a/1.jpg"},
                                                  {"eventId", "OTHER"},
                                                  {"createdByDevice", "d"}}},
                                {"wrongkinds", MapValue{{"title", 1},
                                                        {"artist", true},
                                                        {"notes", 2},
                                                        {"createdAt", "10:00"},
                                                        {"artworkURL", MapValue{}}}}});

    struct Case {
        const char* id;
        qint64 score, likes, dislikes;
    };
    // Worked cases. "counts" gives 5 − 2 = 3. "zero" keeps a stored 0 rather than falling back.
    // "fraction" (2.5) and "text" ("9") count as missing and give 3. "whole" (7.0) gives 7.
    // "negative" gives 1 − 4 = −3. In "boolcount", true and 2.5 both read as 0, so the score is 0.
    for (const Case& c : {Case{"counts", 3, 5, 2}, Case{"zero", 0, 5, 2}, Case{"fraction", 3, 5, 2},
                          Case{"whole", 7, 5, 2}, Case{"text", 3, 5, 2}, Case{"negative", -3, 1, 4},
                          Case{"boolcount", 0, 0, 0}, Case{"empty", 0, 0, 0}}) {
        // The event id and document id are passed in, apart from the field data; the record's id
        // and eventId come from these arguments.
        const RequestItem r = FirestoreService::parseRequest(u"EVT234"_s, QString::fromUtf8(c.id),
                                                             parsed.documents.at(c.id).data);
        EXPECT_EQ(r.score, c.score) << c.id;
        EXPECT_EQ(r.likeCount, c.likes) << c.id;
        EXPECT_EQ(r.dislikeCount, c.dislikes) << c.id;
    }

    const RequestItem full =
        FirestoreService::parseRequest(u"EVT234"_s, u"full"_s, parsed.documents.at("full").data);
    // The stored "eventId" ("OTHER") does not appear; the record holds the argument "EVT234".
    // "createdByDevice" has no place in the record.
    EXPECT_EQ(full, (RequestItem{u"full"_s, u"EVT234"_s, u"Song"_s, u"Artist"_s, u"please"_s,
                                 QDateTime::fromString(u"2026-05-01T10:02:00Z"_s, Qt::ISODate), 11, 3, 1,
                                 u"https://a/1.jpg"_s}));

    // Fields that are missing or of the wrong kind give empty title and artist, no notes or
    // artwork, and a createdAt made at parse time.
    for (const char* id : {"empty", "wrongkinds"}) {
        const RequestItem r =
            FirestoreService::parseRequest(u"EVT234"_s, QString::fromUtf8(id), parsed.documents.at(id).data);
        EXPECT_EQ(r.id, QString::fromUtf8(id));
        EXPECT_EQ(r.eventId, u"EVT234"_s);
        EXPECT_TRUE(r.title.isEmpty() && r.artist.isEmpty()) << id;
        EXPECT_FALSE(r.notes.has_value()) << id;
        EXPECT_FALSE(r.artworkURL.has_value()) << id;
        EXPECT_GE(r.createdAt, parsed.before) << id;
        EXPECT_LE(r.createdAt, QDateTime::currentDateTimeUtc()) << id;
    }
}

// Chart documents: "_metadata" is never a row; a missing count is 1, missing votes 0.
TEST(DocumentParsing, ChartRowsFromStoredDocuments) {
    ServiceFixture f;
    auto parsed = writeAndRead(
        f, "topSongs",
        {{"_metadata", MapValue{{"title", "Meta"}, {"artist", "Data"}, {"totalVotes", 5}}},
         {"bare", MapValue{{"title", "Song"}, {"artist", "Artist"}, {"rank", 1}}},
         {"full", MapValue{{"title", "T"},
                           {"artist", "A"},
                           {"totalVotes", 12},
                           {"requestCount", 4},
                           {"artworkURL", "https://a/2.jpg"}}},
         {"wrong", MapValue{{"title", 3}, {"totalVotes", 2.5}, {"requestCount", "4"}, {"artworkURL", 1}}}});

    // "_metadata" gives no row even though it has a title, an artist and votes.
    EXPECT_FALSE(FirestoreService::parseTopSong(parsed.documents.at("_metadata")).has_value());
    // With no votes or count stored, totalVotes is 0 and requestCount is 1; "rank" is not part of
    // the row.
    EXPECT_EQ(FirestoreService::parseTopSong(parsed.documents.at("bare")),
              (TopSong{u"Song"_s, u"Artist"_s, 0, 1, std::nullopt}));
    EXPECT_EQ(FirestoreService::parseTopSong(parsed.documents.at("full")),
              (TopSong{u"T"_s, u"A"_s, 12, 4, u"https://a/2.jpg"_s}));
    // A number for the title, 2.5 votes, a text count and a numeric URL each fall back to their
    // defaults, as does the missing artist.
    EXPECT_EQ(FirestoreService::parseTopSong(parsed.documents.at("wrong")),
              (TopSong{QString(), QString(), 0, 1, std::nullopt}));
}
