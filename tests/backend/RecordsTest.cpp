/*
 * Checks the value rules of the backend records: event types are matched from their raw texts
 * exactly, and a chart row's identity is built from lower-cased title and artist. Events compare
 * and hash over every field. Event, RequestItem and TopSong survive a JSON round trip, while wrong
 * field kinds are refused.
 */
#include "backend/Event.h"
#include "backend/EventType.h"
#include "backend/RequestItem.h"
#include "backend/TopSong.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>
#include <unordered_set>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Carries milliseconds, so the round trips below must keep sub-second precision.
const QDateTime t0 = QDateTime::fromString(u"2026-05-01T10:00:00.123Z"_s, Qt::ISODateWithMs);

// Fields in order: id, name, createdAt, cleanOnly, eventType.
Event sampleEvent() {
    return Event{u"ABC234"_s, u"Prom"_s, t0, true, u"School Dance"_s};
}

} // namespace

// An event type is found only from one of the four raw texts, exactly as written.
TEST(EventTypeRecord, FromRawTextIsExact) {
    EXPECT_EQ(eventTypeFromRawValue(u"Private Party"_s), EventType::privateParty);
    EXPECT_EQ(eventTypeFromRawValue(u"Wedding"_s), EventType::wedding);
    // A lower-case variant, a trailing space, a null string and an unknown text all give no type.
    for (const QString& text : {u"wedding"_s, u"Wedding "_s, QString(), u"Birthday"_s})
        EXPECT_FALSE(eventTypeFromRawValue(text).has_value()) << text.toStdString();
    ASSERT_EQ(allEventTypes.size(), 4u);
    // The list order is fixed: index 1 is "School Dance" and index 2 is "Corporate Event".
    EXPECT_EQ(rawValue(allEventTypes[1]), u"School Dance"_s);
    EXPECT_EQ(rawValue(allEventTypes[2]), u"Corporate Event"_s);
    EXPECT_EQ(eventTypeFromJson(QJsonValue(u"Corporate Event"_s)), EventType::corporateEvent);
    EXPECT_FALSE(eventTypeFromJson(QJsonValue(u"Birthday"_s)).has_value());
    // Only a JSON string can name a type; a number gives none.
    EXPECT_FALSE(eventTypeFromJson(QJsonValue(3)).has_value());
}

// A chart row's identity lower-cases title and artist (full Unicode mapping) and trims nothing.
TEST(TopSongRecord, IdentityIsLowerCasedTitleBarArtist) {
    const TopSong a{u"Hello"_s, u"ADELE"_s, 1, 1, std::nullopt};
    const TopSong b{u"hello"_s, u"Adele"_s, 9, 2, u"x"_s};
    // Title and artist are joined with "|" after lower-casing.
    EXPECT_EQ(a.id(), u"hello|adele"_s);
    EXPECT_EQ(a.id(), b.id());
    // The trailing space is kept, so the identity differs.
    EXPECT_NE((TopSong{u"Hello "_s, u"Adele"_s, 1, 1, std::nullopt}.id()), a.id());
    EXPECT_EQ((TopSong{u"ÉTÉ"_s, u"ΣΟΦΊΑ"_s, 0, 1, std::nullopt}.id()), u"été|σοφία"_s);
    // Equal identities do not make equal rows; equality also compares the votes, the count and the
    // artwork.
    EXPECT_NE(a, b);
}

// Events compare over all five fields, the type's presence included, and hash alike when equal.
TEST(EventRecord, EqualityCoversEveryFieldAndTypePresence) {
    const Event base = sampleEvent();
    // Each variant differs from the base in exactly one field, and the last two differ only in the
    // type.
    std::vector<Event> variants(5, base);
    variants[0].name = u"Other"_s;
    variants[1].createdAt = t0.addMSecs(1);
    variants[2].cleanOnly = false;
    variants[3].eventType = u"Wedding"_s;
    variants[4].eventType.reset();
    for (const Event& other : variants)
        EXPECT_NE(base, other);
    Event emptyType = base;
    emptyType.eventType = QString();
    // An empty type text is distinct from no type, in equality and in hash alike.
    EXPECT_NE(emptyType, variants[4]);
    EXPECT_NE(qHash(emptyType), qHash(variants[4]));

    Event copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy), qHash(base));
    // The copy collapses into the base, leaving base and variants[0].
    QSet<Event> set{base, copy, variants[0]};
    EXPECT_EQ(set.size(), 2);
    std::unordered_set<Event> stdSet{base, copy};
    EXPECT_EQ(stdSet.size(), 1u);

    // A type text that names no case is held as stored.
    Event birthday = base;
    birthday.eventType = u"Birthday"_s;
    EXPECT_FALSE(eventTypeFromRawValue(*birthday.eventType).has_value());
}

// The JSON form round-trips every record, leaves absent optionals out and refuses wrong kinds.
TEST(RecordJsonCoding, RoundTripsAndRejectsWrongKinds) {
    const Event event = sampleEvent();
    EXPECT_EQ(eventFromJson(toJson(event)), event);
    Event untyped = event;
    untyped.eventType.reset();
    EXPECT_FALSE(toJson(untyped).contains(u"eventType"_s));
    EXPECT_EQ(eventFromJson(toJson(untyped)), untyped);

    const RequestItem request{u"r1"_s, u"ABC234"_s, u"Song"_s, u"Artist"_s, std::nullopt,
                              t0,      -3,          4,         7,           u"https://a/b.jpg"_s};
    const QJsonObject requestJson = toJson(request);
    EXPECT_FALSE(requestJson.contains(u"notes"_s));
    EXPECT_EQ(requestItemFromJson(requestJson), request);

    // 2^53 + 1 has no exact double, so equality after the round trip shows the JSON form keeps
    // large integers whole.
    const TopSong song{u"T"_s, u"A"_s, 9007199254740993LL, 2, std::nullopt};
    const QJsonObject songJson = toJson(song);
    EXPECT_FALSE(songJson.contains(u"id"_s));
    EXPECT_EQ(topSongFromJson(songJson), song);

    QJsonObject fractional = requestJson;
    fractional.insert(u"score"_s, 2.5);
    // A fractional score makes the whole request unreadable rather than being rounded.
    EXPECT_FALSE(requestItemFromJson(fractional).has_value());
    QJsonObject missingName = toJson(event);
    missingName.remove(u"name"_s);
    EXPECT_FALSE(eventFromJson(missingName).has_value());
    QJsonObject wrongFlag = toJson(event);
    // A number is not accepted as the boolean cleanOnly.
    wrongFlag.insert(u"cleanOnly"_s, 1);
    EXPECT_FALSE(eventFromJson(wrongFlag).has_value());
}
