#include "platform/json/StrictJson.h"

#include "platform/json/JsonSalvage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// The value under "v" of a parsed document (so numbers come as the parser makes them), or
// the given value itself when the text is empty (values JSON text cannot hold).
QJsonObject holding(const char* json, QJsonValue value = {}) {
    if (*json == 0)
        return QJsonObject{{u"v"_s, value}};
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object();
}

constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Integers are whole numbers within their range, never wrapped or rounded into it.
TEST(StrictJson, IntegersWithinRange) {
    const struct {
        const char* json;
        QJsonValue value;
        qint64 min, max;
        std::optional<qint64> expected;
    } cases[] = {
        {"5", {}, strictjson::minInteger, strictjson::maxInteger, 5},
        {"-9223372036854775808", {}, strictjson::minInteger, strictjson::maxInteger, strictjson::minInteger},
        {"9223372036854775807", {}, strictjson::minInteger, strictjson::maxInteger, strictjson::maxInteger},
        {"9223372036854775808", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"1e19", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"-1e300", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"1e3", {}, strictjson::minInteger, strictjson::maxInteger, 1000},
        {"1.5", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"\"5\"", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"true", {}, strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"", QJsonValue(infinity), strictjson::minInteger, strictjson::maxInteger, std::nullopt},
        {"-1", {}, 0, strictjson::maxInteger, std::nullopt},
        {"0", {}, 0, strictjson::maxInteger, 0},
        {"256", {}, 0, 255, std::nullopt},
    };
    for (const auto& c : cases) {
        const QJsonObject object = holding(c.json, c.value);
        bool ok = true;
        const qint64 read = strictjson::integer(object, u"v"_s, ok, c.min, c.max);
        EXPECT_EQ(ok, c.expected.has_value()) << c.json;
        if (c.expected) {
            EXPECT_EQ(read, *c.expected) << c.json;
        }
        bool optionalOk = true;
        const auto optional = strictjson::optionalInteger(object, u"v"_s, optionalOk, c.min, c.max);
        EXPECT_EQ(optional, c.expected) << c.json;
        EXPECT_EQ(optionalOk, c.expected.has_value()) << c.json;
    }
}

// Numbers are finite; an optional member of another kind reads as absent and says so.
TEST(StrictJson, FiniteNumbersAndOptionalMembers) {
    const struct {
        const char* json;
        QJsonValue value;
        bool accepted;
    } numbers[] = {
        {"0.5", {}, true},
        {"-1e308", {}, true},
        {"", QJsonValue(infinity), false},
        {"\"1\"", {}, false},
        {"", QJsonValue(-infinity), false},
        {"null", {}, false},
        {"", QJsonValue(std::numeric_limits<double>::quiet_NaN()), false},
    };
    for (const auto& c : numbers) {
        bool ok = true;
        strictjson::number(holding(c.json, c.value), u"v"_s, ok);
        EXPECT_EQ(ok, c.accepted) << c.json;
    }
    bool ok = true;
    EXPECT_FALSE(strictjson::optionalNumber(QJsonObject{}, u"v"_s, ok));
    EXPECT_FALSE(strictjson::optionalText(holding("null"), u"v"_s, ok));
    EXPECT_TRUE(ok) << "missing and null are absent, not faults";
    EXPECT_FALSE(strictjson::optionalText(holding("5"), u"v"_s, ok));
    EXPECT_FALSE(ok);
}

// Dates as seconds since 2001 exist only for years 1 to 9999; nothing else becomes a date.
TEST(StrictJson, ReferenceDatesWithinTheCalendar) {
    const struct {
        const char* json;
        QJsonValue value;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"0", {}, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {"-0.5", {}, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 500), QTimeZone::utc())},
        {"252423993599.999", {}, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc())},
        {"252423993600", {}, std::nullopt},
        {"-63113904001", {}, std::nullopt},
        {"1e300", {}, std::nullopt},
        {"-1e300", {}, std::nullopt},
        {"9.3e15", {}, std::nullopt},
        {"", QJsonValue(infinity), std::nullopt},
        {"\"2001-01-01\"", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        bool ok = true;
        const QDateTime read = strictjson::referenceDate(holding(c.json, c.value), u"v"_s, ok);
        EXPECT_EQ(ok, c.expected.has_value()) << c.json;
        if (c.expected) {
            EXPECT_EQ(read, *c.expected) << c.json;
        } else {
            EXPECT_FALSE(read.isValid()) << c.json;
        }
    }
}

// Internet dates read only as whole-second UTC text with "Z" naming a day of the calendar and
// a time of day, and write in that form.
TEST(StrictJson, InternetDates) {
    const QDateTime when(QDate(2025, 6, 14), QTime(21, 5, 9), QTimeZone::utc());
    EXPECT_EQ(strictjson::internetDateFromText(u"2025-06-14T21:05:09Z"_s), when);
    EXPECT_EQ(strictjson::internetDateText(when.addMSecs(250)), u"2025-06-14T21:05:09Z"_s);
    EXPECT_EQ(strictjson::internetDateFromText(u"2024-02-29T00:00:00Z"_s),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(strictjson::internetDateFromText(u"0001-01-01T00:00:00Z"_s),
              QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(strictjson::internetDateFromText(u"9999-12-31T23:59:59Z"_s),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    for (const auto text :
         {u"2025-06-14T21:05:09.250Z", u"2025-06-14T21:05:09", u"2025-06-14T21:05:09+02:00",
          u"2025-13-14T21:05:09Z", u"2025-02-30T21:05:09Z", u"2023-02-29T21:05:09Z", u"0000-01-01T00:00:00Z",
          u"2025-06-14T24:00:00Z", u"2025-06-14T23:60:00Z", u"2025-06-14T23:59:60Z",
          u"２０25-06-14T21:05:09Z", u" 2025-06-14T21:05:09Z", u"yesterday", u""})
        EXPECT_FALSE(strictjson::internetDateFromText(QString::fromUtf16(text)))
            << QString::fromUtf16(text).toStdString();
}

namespace {

// The machine's time zone for the test's time.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone() {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray saved_;
};

} // namespace

// A date names a UTC time whatever zone the machine is in: also a time that the local clock
// skips when it is put forward (02:30 on the last Sunday of March in Berlin), which a file
// written anywhere may hold.
TEST(StrictJson, InternetDatesReadTheSameInEveryZone) {
    const LocalZone berlin("Europe/Berlin");
    EXPECT_EQ(strictjson::internetDateFromText(u"2025-03-30T02:30:00Z"_s),
              QDateTime(QDate(2025, 3, 30), QTime(2, 30), QTimeZone::utc()));
    EXPECT_EQ(strictjson::internetDateFromText(u"2025-10-26T02:30:00Z"_s),
              QDateTime(QDate(2025, 10, 26), QTime(2, 30), QTimeZone::utc()));
}

// Salvage costs only the member or element that holds the damage; sound text reads as the
// strict parser reads it.
TEST(JsonSalvage, KeepsWhatSurroundsTheDamage) {
    const struct {
        const char* text;
        const char* expected; // compact JSON of what was read
    } cases[] = {
        {R"({"a": [1, "x", true], "b": {"c": null}})", R"({"a":[1,"x",true],"b":{"c":null}})"},
        {R"({"a": 1,# "b": 2})", R"({"a":1,"b":2})"},
        {R"({"a": [#"x", "y"x, 3]})", R"({"a":["x","y",3]})"},
        {"{\"a\": \"cut\n\"b\": 2}", R"({"b":2})"},
        {R"({"a": 1, "b": [1, 2)", R"({"a":1,"b":[1,2]})"},
        {R"({"a" 1, "b": 1e400, "c": tru, "d": 4})", R"({"a":1,"d":4})"},
        {R"({"a": "\uZZ", "b": "ok"})", R"({"b":"ok"})"},
        {R"([{"a":1},}{"b":2}])", R"([{"a":1},{"b":2}])"},
    };
    for (const auto& c : cases) {
        const strictjson::SalvagedJson salvaged = strictjson::salvageJson(c.text);
        const QJsonDocument document = salvaged.value.isArray() ? QJsonDocument(salvaged.value.toArray())
                                                                : QJsonDocument(salvaged.value.toObject());
        EXPECT_EQ(document.toJson(QJsonDocument::Compact), QByteArray(c.expected)) << c.text;
    }
    // A document of the expected kind reads strictly; anything else says why it was salvaged.
    EXPECT_TRUE(strictjson::readDocument(R"({"a":1})", QJsonValue::Object).fault.isEmpty());
    EXPECT_FALSE(strictjson::readDocument(R"([{"a":1}])", QJsonValue::Object).fault.isEmpty());
    EXPECT_TRUE(strictjson::readDocument(R"([{"a":1}])", QJsonValue::Object).value.isObject());
    // Nesting deeper than any kept file is passed over, not followed down the stack.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    EXPECT_TRUE(strictjson::salvageJson(deep).value.isArray());
}
