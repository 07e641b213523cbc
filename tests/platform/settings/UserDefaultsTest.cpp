#include "platform/settings/UserDefaults.h"

#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaultsFile.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmor;

// Values keep their kinds across a reload: a one-element list stays a list, bytes stay bytes.
TEST(UserDefaultsTest, KindsSurviveReload) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.json"_s);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    {
        settings::UserDefaults defaults(path);
        defaults.setStringArray(u"list"_s, {u"/one"_s});
        defaults.setStringArray(u"empty"_s, {});
        defaults.setData(u"bytes"_s, QByteArray("\x00\x01{}", 4));
        defaults.setString(u"text"_s, u"Ünïcode"_s);
        defaults.setDate(u"date"_s, when);
        defaults.setInteger(u"count"_s, 7);
    }
    settings::UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringArray(u"list"_s), QStringList{u"/one"_s});
    EXPECT_EQ(defaults.stringArray(u"empty"_s), QStringList{});
    EXPECT_EQ(defaults.data(u"bytes"_s), QByteArray("\x00\x01{}", 4));
    EXPECT_EQ(defaults.string(u"text"_s), u"Ünïcode"_s);
    EXPECT_EQ(defaults.date(u"date"_s), when);
    EXPECT_EQ(defaults.integer(u"count"_s), 7);
    // A value read as another kind is absent.
    EXPECT_FALSE(defaults.data(u"text"_s));
    EXPECT_FALSE(defaults.stringArray(u"text"_s));
    EXPECT_FALSE(defaults.string(u"missing"_s));
    defaults.remove(u"text"_s);
    defaults.waitForPendingWrites();
    EXPECT_FALSE(settings::UserDefaults(path).contains(u"text"_s));
}

// A change made on the main thread returns before its file is written: the write runs on the
// store's writer thread, reads answer from memory meanwhile, and the changes made while a
// write runs reach the file together, in one write of the newest values.
TEST(UserDefaultsTest, ChangesAreWrittenOnTheWritersThreadAfterTheCallReturns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.json"_s);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::promise<void> firstWritten;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::thread::id> writers; // the thread of each write, in order
    settings::UserDefaults defaults(path, [&] {
        std::unique_lock lock(mutex);
        writers.push_back(std::this_thread::get_id());
        if (writers.size() != 1)
            return;
        lock.unlock();
        firstWritten.set_value();
        // The writer waits here until the test has looked at the file; a write made on the
        // calling thread does not, so that the test fails instead of hanging.
        if (std::this_thread::get_id() != mainThread)
            released.wait();
    });
    const auto inFile = [&](const QString& key) {
        return settings::UserDefaultsFile::decode(files::readWholeFile(path).value_or(QByteArray()))
            .values.value(key);
    };

    defaults.setString(u"first"_s, u"held"_s);
    firstWritten.get_future().wait();
    for (qint64 pick = 1; pick <= 5; ++pick)
        defaults.setInteger(u"pick"_s, pick);
    EXPECT_EQ(defaults.integer(u"pick"_s), 5);
    EXPECT_FALSE(inFile(u"pick"_s).isValid()) << "written before the call returned";

    release.set_value();
    defaults.waitForPendingWrites();
    EXPECT_EQ(inFile(u"pick"_s), QVariant::fromValue<qint64>(5));
    EXPECT_EQ(inFile(u"first"_s), u"held"_s);
    std::lock_guard lock(mutex);
    EXPECT_EQ(writers.size(), 2u) << "the first write, then one for the five changes";
    EXPECT_TRUE(std::none_of(writers.begin(), writers.end(), [&](std::thread::id id) {
        return id == mainThread;
    })) << "a write on the main thread";
}

// A change whose write fails (its folder refuses writes, as a full disk does) is kept waiting:
// the next change writes it with its own, and the store's end writes what is left once the
// folder accepts again. The failure is logged once per failing stretch, not per attempt.
TEST(UserDefaultsTest, AChangeWhoseWriteFailedIsWrittenWithTheNextOrAtTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings/defaults.json"_s);
    test::RefusingFolder folder(dir.filePath(u"settings"_s));
    const auto inFile = [&](const QString& key) {
        return settings::UserDefaultsFile::decode(files::readWholeFile(path).value_or(QByteArray()))
            .values.value(key);
    };
    // Lines logged while the capture goes on hold the test's own failures too: checked after it.
    test::StdoutCapture log;
    QVariant pickAfterTheNextChange;
    {
        settings::UserDefaults defaults(path);
        defaults.setString(u"before"_s, u"kept"_s);
        defaults.waitForPendingWrites();
        ASSERT_TRUE(folder.refuse());
        defaults.setString(u"pick"_s, u"/music/One.mp3"_s);
        defaults.setString(u"pick"_s, u"/music/Two.mp3"_s);
        defaults.waitForPendingWrites();
        defaults.setInteger(u"count"_s, 1);
        defaults.waitForPendingWrites();
        ASSERT_TRUE(folder.accept());
        defaults.setInteger(u"count"_s, 2);
        defaults.waitForPendingWrites();
        pickAfterTheNextChange = inFile(u"pick"_s);

        // A second stretch, which the store's end finds over.
        ASSERT_TRUE(folder.refuse());
        defaults.setString(u"skip"_s, u"r2"_s);
        defaults.waitForPendingWrites();
        ASSERT_TRUE(folder.accept());
    }
    const QString output = log.text();
    EXPECT_EQ(output.count(u"❌ Failed to save the settings: "_s), 2) << output.toStdString();
    EXPECT_EQ(pickAfterTheNextChange, u"/music/Two.mp3"_s) << "the next change left it out";
    EXPECT_EQ(inFile(u"skip"_s), u"r2"_s) << "the store's end left it out";
    EXPECT_EQ(inFile(u"count"_s), QVariant::fromValue<qint64>(2));
    EXPECT_EQ(inFile(u"before"_s), u"kept"_s);
}
