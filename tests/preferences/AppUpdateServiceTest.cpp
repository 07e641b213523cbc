/*
 * Tests how AppUpdateService checks a loopback HTTP server for a newer version and what it then
 * publishes, stores and prints, and how it opens the download page. Each test builds an
 * UpdateCheckFixture, sets the server's answer, makes a service with a given running version,
 * drives checkForUpdates through run(), and then reads the service's getters, the fixture's
 * defaults and request list, and the stdout captured around the call. A check needs a fixture
 * whose timeout suits the answer, a service made from that fixture, and awaiting of the returned
 * task before its results are read. Version rules, the local-day gate, skipped versions,
 * overlapping checks and the secure-address rule for the download page each get their own test.
 */
#include "tests/preferences/UpdateCheckFixture.h"
#include "tests/support/SessionFixtures.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Compact serialisation gives the exact body the loopback server sends back.
QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The object is taken by value, so the shared base document such as good keeps its key while the
// returned copy lacks it.
QJsonObject without(QJsonObject object, const QString& key) {
    object.remove(key);
    return object;
}

// Taken by value like without; insert replaces an existing key's value, which is how a present
// field becomes null or the wrong type.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

// One row of OutcomesOfOneCheck. An empty checkError means no error is expected, except in the
// "not JSON" row, whose error the loop checks by prefix only. logLines need not cover the whole
// output, only appear in this order.
struct Outcome {
    const char* name;
    QString running;
    LoopbackHttpServer::Answer answer;
    bool updateAvailable;
    bool upToDate;                        // the DJ may be told so
    std::optional<QString> latestVersion; // published
    std::optional<QString> checkError;
    bool dateStored;
    QStringList logLines; // in order
};

// A time zone for the process; the previous one comes back with the guard.
class TimeZoneGuard {
public:
    // Whether TZ was set is recorded apart from its value, because an unset variable and an empty
    // one are not the same zone. tzset makes the C library's local-time functions reread TZ at
    // once.
    explicit TimeZoneGuard(const char* zone)
        : previous_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Restores the earlier state, unsetting TZ if it had none, and calls tzset again so later code
    // sees the restored zone.
    ~TimeZoneGuard() {
        if (hadZone_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous_;
    bool hadZone_;
};

} // namespace

// Every outcome of a check: what is published, what the DJ reads, what is stored and logged.
TEST(UpdateCheck, OutcomesOfOneCheck) {
    // Base document for 1.5.0 that the failing rows mutate through without and with.
    const QJsonObject good = UpdateCheckFixture::document(u"1.5.0"_s);
    const QString failed = u"Failed to check for updates: "_s;
    const std::vector<Outcome> cases{
        {"newer",
         u"1.4.0"_s,
         {200, json(good)},
         true,
         false,
         u"1.5.0"_s,
         {},
         true,
         {u"📦 Current version: 1.4.0, Latest version: 1.5.0"_s, u"✅ Update available: 1.5.0"_s}},
        {"equal, zeros appended",
         u"1.5"_s,
         {200, json(good)},
         false,
         true,
         {},
         {},
         true,
         {u"📦 Current version: 1.5, Latest version: 1.5.0"_s, u"✅ App is up to date"_s}},
        {"older", u"2.0"_s, {200, json(good)}, false, true, {}, {}, true, {u"✅ App is up to date"_s}},
        {"empty pieces dropped",
         u"1.1"_s,
         {200, json(UpdateCheckFixture::document(u"1..2"_s))},
         true,
         false,
         u"1..2"_s,
         {},
         true,
         {u"✅ Update available: 1..2"_s}},
        {"numeric, not textual",
         u"1.9"_s,
         {200, json(UpdateCheckFixture::document(u"1.10"_s))},
         true,
         false,
         u"1.10"_s,
         {},
         true,
         {u"✅ Update available: 1.10"_s}},
        {"missing key",
         u"1.4.0"_s,
         {200, json(without(good, u"releaseDate"_s))},
         false,
         false,
         {},
         failed + u"The data couldn't be read because it is missing: \"releaseDate\"."_s,
         false,
         {u"❌ Failed to check for updates: NSCocoaErrorDomain 4865: The data couldn't be read because it is "
          u"missing: \"releaseDate\"."_s}},
        {"null",
         u"1.4.0"_s,
         {200, json(with(good, u"latestVersion"_s, QJsonValue::Null))},
         false,
         false,
         {},
         failed + u"The data couldn't be read because it is missing: \"latestVersion\"."_s,
         false,
         {}},
        {"wrong type",
         u"1.4.0"_s,
         {200, json(with(good, u"downloadURL"_s, 5))},
         false,
         false,
         {},
         failed +
             u"The data couldn't be read because it isn't in the correct format: \"downloadURL\" is not text."_s,
         false,
         {}},
        {"not JSON", u"1.4.0"_s, {200, "<html>Offline</html>"}, false, false, {}, std::nullopt, false, {}},
        {"304",
         u"1.4.0"_s,
         {304, json(good)},
         false,
         false,
         {},
         failed + u"The server sent a response the program cannot read (status 304)."_s,
         false,
         {u"❌ Failed to check for updates: NSURLErrorDomain -1011: The server sent a response the program cannot read (status 304)."_s}},
        {"404",
         u"1.4.0"_s,
         {404, json(good)},
         false,
         false,
         {},
         failed + u"The server sent a response the program cannot read (status 404)."_s,
         false,
         {}},
        {"time-out",
         u"1.4.0"_s,
         {200, {}, true},
         false,
         false,
         {},
         failed + u"The request timed out."_s,
         false,
         {u"❌ Failed to check for updates: NSURLErrorDomain -1001: The request timed out."_s}},
    };
    // Each row gets a fresh fixture, so no request count, stored date or skip carries over, and
    // its timeout comes from timeoutFor for that row's answer.
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateCheckFixture f(UpdateCheckFixture::timeoutFor(c.answer));
        f.server.setAnswer(c.answer);
        auto service = f.makeService(c.running);
        QString log;
        {
            // The capture lives in its own scope so that only the check's output is collected, and
            // its text is read before it is destroyed.
            StdoutCapture capture;
            run(service->checkForUpdates(false));
            log = capture.text();
        }
        // Even rows that fail reach the server exactly once, so no failure happens before the
        // request or leads to a retry.
        EXPECT_EQ(f.server.requests().size(), 1);
        EXPECT_EQ(service->updateAvailable(), c.updateAvailable);
        EXPECT_EQ(service->upToDate(), c.upToDate);
        EXPECT_EQ(service->latestVersion(), c.latestVersion);
        EXPECT_FALSE(service->isChecking());
        // The "not JSON" error goes on with parser detail after the opening parenthesis, so only
        // the text up to it is compared.
        if (std::string(c.name) == "not JSON") {
            ASSERT_TRUE(service->checkError());
            EXPECT_TRUE(service->checkError()->startsWith(
                failed + u"The data couldn't be read because it isn't in the "
                         u"correct format: not JSON ("_s));
        } else {
            EXPECT_EQ(service->checkError(), c.checkError);
        }
        // Only rows that decoded a document store the date. Every row with a checkError has
        // dateStored false, so a failed check leaves the next launch free to try again.
        EXPECT_EQ(f.defaults.date(u"LastUpdateCheckDate"_s).has_value(), c.dateStored);
        if (c.dateStored) {
            EXPECT_EQ(*f.defaults.date(u"LastUpdateCheckDate"_s), f.now);
        }
        // Each line is searched from where the previous one was found. std::max keeps the position
        // from going back to -1 when a line is missing, so one failure does not also fail the
        // lines after it.
        qsizetype from = 0;
        for (const QString& line : c.logLines) {
            // Adding the newline requires the match to end at a line break, so a longer line that
            // merely starts with this text does not count.
            const qsizetype at = log.indexOf(line + u'\n', from);
            EXPECT_GE(at, 0) << line.toStdString() << "\nin:\n" << log.toStdString();
            from = std::max(from, at);
        }
    }
}

// Pieces compare as signed numbers from the left; pieces that are not numbers are dropped.
TEST(UpdateCheck, VersionComparison) {
    struct Case {
        const char* first;
        const char* second;
        bool newer;
    };
    // Worked from the rule: "1.x.5" drops x and compares 1, 5 against 1, 4, 0, which is newer at
    // the second piece. "1.0" against "1.0.0" pads with zeros and is equal, so not newer.
    // "beta3.1" becomes 1 against 1, 0, 0, and "1. 2" drops " 2", leaving 1 against 1, 1.
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"2.0", "1.9.9", true},
        {"1.0", "1.0.0", false},
        {"1.0.0", "1.0", false},
        {"1.4.2", "1.4.2", false},
        {"1.x.5", "1.4.0", true},
        {"beta3.1", "1.0.0", false},
        {"1..2", "1.1", true},
        {"", "", false},
        {"abc", "0.1", false},
        {"+2", "1", true},
        {"-1", "0", false},
        {"0", "-1", true},
        {"1. 2", "1.1", false},
        {"9223372036854775807", "1", true},
        {"99999999999999999999.1", "1.0", false}, // the overflowing piece is dropped: 1 against 1, 0
        {"1.2", "1.1beta.3", false},              // 1beta dropped: 1, 2 against 1, 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUpdateService::isNewerVersion(QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
                  c.newer)
            << c.first << " against " << c.second;
    }
}

// The running version is the build's; without one the service compares as 1.0.0.
TEST(UpdateCheck, CurrentVersionFallsBackToOneZeroZero) {
    UpdateCheckFixture f;
    EXPECT_EQ(f.makeService(u"3.2.1"_s)->currentVersion(), u"3.2.1"_s);
    // makeService with no build version stands for a build that carries none.
    EXPECT_EQ(f.makeService(std::nullopt)->currentVersion(), u"1.0.0"_s);
}

// The launch check runs once per calendar day of the user's time zone: a check just before
// local midnight does not hold back one just after it, though only minutes passed.
TEST(UpdateCheck, OncePerLocalCalendarDay) {
    // The process zone decides the service's local day, while the QTimeZone below only turns the
    // test's wall-clock texts into instants.
    TimeZoneGuard zone("Pacific/Auckland");
    const QTimeZone auckland("Pacific/Auckland");
    // The text parses with no zone, setTimeZone reads that same wall-clock time as Auckland time,
    // and toUTC yields the instant stored and used as now.
    const auto local = [&](const char* text) {
        QDateTime at = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
        at.setTimeZone(auckland);
        return at.toUTC();
    };
    UpdateCheckFixture f;
    f.serve(UpdateCheckFixture::document(u"1.4.0"_s));
    auto service = f.makeService();

    // Last check 90 seconds before now on the same Auckland day, so the check is skipped and no
    // request is made.
    f.defaults.setDate(u"LastUpdateCheckDate"_s, local("2025-03-10T23:58:00"));
    f.now = local("2025-03-10T23:59:30");
    {
        StdoutCapture capture;
        run(service->checkForUpdates(false));
        EXPECT_TRUE(capture.text().contains(u"⏭️ Already checked for updates today\n"_s));
    }
    EXPECT_EQ(f.server.requests().size(), 0);

    // Only 2.5 minutes after the stored check, but past local midnight, so it runs and stores the
    // new now.
    f.now = local("2025-03-11T00:00:30");
    run(service->checkForUpdates(false));
    EXPECT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(*f.defaults.date(u"LastUpdateCheckDate"_s), f.now);

    // The same two instants fall on one day in UTC (10:58 and 11:00:30): the day is the
    // user's, not the clock's.
    f.defaults.setDate(u"LastUpdateCheckDate"_s, local("2025-03-10T23:58:00"));
    {
        // checkedToday reads the process zone each time it is called: under UTC both instants
        // share a day, and once the guard restores Auckland they do not.
        TimeZoneGuard utc("UTC");
        EXPECT_TRUE(service->checkedToday());
    }
    EXPECT_FALSE(service->checkedToday());

    // A forced check ignores the day; a stored value that is not a date counts as none.
    run(service->checkForUpdates(true));
    EXPECT_EQ(f.server.requests().size(), 2);
    // setString puts text, not a date, under the date key.
    f.defaults.setString(u"LastUpdateCheckDate"_s, u"today"_s);
    EXPECT_FALSE(service->checkedToday());
}

// "Skip" stores the exact text and hides the offer; later checks pass over that text only.
TEST(UpdateCheck, SkippedVersion) {
    UpdateCheckFixture f;
    f.serve(UpdateCheckFixture::document(u"1.5.0"_s));
    auto service = f.makeService();
    run(service->checkForUpdates(true));
    ASSERT_TRUE(service->updateAvailable());

    // Skipping hides the offer but keeps the latest version and its release notes.
    service->skipVersion(u"1.5.0"_s);
    EXPECT_EQ(f.defaults.string(u"SkippedVersion"_s), u"1.5.0"_s);
    EXPECT_FALSE(service->updateAvailable());
    EXPECT_EQ(service->latestVersion(), u"1.5.0"_s);
    EXPECT_TRUE(service->releaseNotes());

    {
        StdoutCapture capture;
        // The forced check logs the skip yet still stores the check date.
        run(service->checkForUpdates(true));
        EXPECT_TRUE(capture.text().contains(u"⏭️ User skipped version 1.5.0\n"_s));
    }
    EXPECT_FALSE(service->updateAvailable());
    EXPECT_FALSE(service->upToDate()); // a newer version exists, skipped or not
    EXPECT_TRUE(f.defaults.date(u"LastUpdateCheckDate"_s));

    // Text equality only: 1.5 skipped does not hide 1.5.0.
    f.defaults.setString(u"SkippedVersion"_s, u"1.5"_s);
    run(service->checkForUpdates(true));
    EXPECT_TRUE(service->updateAvailable());
}

// A check while one runs does nothing, forced or not; a failure keeps an earlier offer.
TEST(UpdateCheck, RunningCheckAndFailuresLeaveTheOfferStanding) {
    // The first check gets a normal answer; the hung answer set below must fail on this fixture's
    // timeout for first to finish.
    UpdateCheckFixture f(UpdateCheckFixture::hangTimeout);
    f.serve(UpdateCheckFixture::document(u"1.5.0"_s));
    auto service = f.makeService();
    run(service->checkForUpdates(true));
    ASSERT_TRUE(service->updateAvailable());

    f.server.setAnswer({200, {}, true});
    // The spy is attached after the first check, so it counts only the hung check turning
    // isChecking on and then off, which makes two.
    QSignalSpy checking(service.get(), &AppUpdateService::isCheckingChanged);
    QCoro::Task<void> first = service->checkForUpdates(true);
    EXPECT_TRUE(service->isChecking());
    {
        StdoutCapture capture;
        // The overlapping call returns an already finished task, prints nothing and sends no
        // request, which leaves the total at two.
        QCoro::Task<void> second = service->checkForUpdates(true);
        EXPECT_TRUE(second.isReady());
        EXPECT_TRUE(capture.text().isEmpty());
    }
    run(std::move(first));
    EXPECT_EQ(f.server.requests().size(), 2);
    EXPECT_EQ(checking.size(), 2);
    EXPECT_TRUE(service->checkError());
    // The failed check sets an error but does not take back the earlier offer of 1.5.0.
    EXPECT_TRUE(service->updateAvailable());
    EXPECT_EQ(service->latestVersion(), u"1.5.0"_s);
}

// The download page opens only as a secure web address; without one the service only logs.
TEST(UpdateCheck, DownloadPageOpensOnlySecureAddresses) {
    struct Case {
        const char* download;
        bool opened;
        const char* log;
    };
    // Plain http passes only for the loopback host 127.0.0.1. Other schemes and plain http to
    // other hosts are refused with the address logged, and text that does not parse as an address
    // counts as no URL at all.
    const Case cases[] = {
        {"https://example.test/download", true, "🌐 Opened download URL: https://example.test/download"},
        {"http://127.0.0.1:8095/download", true, "🌐 Opened download URL: http://127.0.0.1:8095/download"},
        {"http://example.test/download", false, "❌ Download URL is not a secure web address: "},
        {"file:///etc/passwd", false, "❌ Download URL is not a secure web address: "},
        {"javascript:alert(1)", false, "❌ Download URL is not a secure web address: "},
        {"not an address", false, "❌ No download URL available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        UpdateCheckFixture f;
        f.serve(UpdateCheckFixture::document(u"1.5.0"_s, QString::fromUtf8(c.download)));
        auto service = f.makeService();
        run(service->checkForUpdates(true));
        // The capture starts after the check, so only openDownloadPage's output is tested.
        StdoutCapture capture;
        service->openDownloadPage();
        EXPECT_EQ(f.opened.size(), c.opened ? 1 : 0);
        EXPECT_TRUE(capture.text().contains(QString::fromUtf8(c.log))) << capture.text().toStdString();
    }
    // No check runs here, so the service has no download URL and prints exactly one line.
    UpdateCheckFixture none;
    StdoutCapture capture;
    none.makeService()->openDownloadPage();
    EXPECT_EQ(capture.text(), u"❌ No download URL available\n"_s);
    EXPECT_TRUE(none.opened.isEmpty());
}
