#include "platform/files/CoalescingWriter.h"

#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using velmor::files::CoalescingWriter;
using Durability = CoalescingWriter::Durability;

namespace {

// What the writes and jobs did, in order, from the writer's thread.
class Journal {
public:
    void add(const QString& what) {
        std::lock_guard lock(mutex_);
        entries_.append(what);
    }
    QStringList entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    QStringList entries_;
};

// A write that succeeds, told only its durability.
CoalescingWriter::Write succeeding(std::function<void(Durability)> write) {
    return [write = std::move(write)](const CoalescingWriter::Attempt& attempt) {
        write(attempt.durability);
        return true;
    };
}

} // namespace

// The first write of a file goes at once; the writes asked for while it runs collapse into
// one that waits out the spacing and holds the newest; writeSoon sends it without waiting.
TEST(CoalescingWriter, ABurstIsTwoWritesTheNewestLast) {
    Journal journal;
    CoalescingWriter writer(10min);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    writer.write(u"a"_s, succeeding([&](Durability) {
                     started.set_value();
                     released.wait();
                     journal.add(u"a1"_s);
                 }),
                 Durability::handedOver);
    started.get_future().wait();
    for (int i = 2; i <= 20; ++i)
        writer.write(u"a"_s,
                     succeeding([&journal, i](Durability) { journal.add(u"a"_s + QString::number(i)); }),
                     Durability::handedOver);
    release.set_value();

    std::promise<void> ran;
    writer.run([&] {
        journal.add(u"job"_s);
        ran.set_value();
    });
    ran.get_future().wait();
    // The newest waits out the spacing (ten minutes) until the file's owner asks for it.
    EXPECT_EQ(journal.entries(), (QStringList{u"a1"_s, u"job"_s}));
    std::promise<void> soon;
    writer.write(u"a"_s, succeeding([&](Durability) {
                     journal.add(u"a21"_s);
                     soon.set_value();
                 }),
                 Durability::handedOver);
    writer.writeSoon(u"a"_s);
    soon.get_future().wait();
    writer.flush();
    EXPECT_EQ(journal.entries(), (QStringList{u"a1"_s, u"job"_s, u"a21"_s}));
}

// Each file has its own spacing; discarding drops every waiting write; destroying the writer
// runs what still waits at once.
TEST(CoalescingWriter, DiscardDropsAndDestructionWritesWhatWaits) {
    Journal journal;
    {
        CoalescingWriter writer(10min);
        writer.write(u"a"_s, succeeding([&](Durability) { journal.add(u"a1"_s); }), Durability::handedOver);
        writer.write(u"b"_s, succeeding([&](Durability) { journal.add(u"b1"_s); }), Durability::handedOver);
        writer.flush();
        writer.write(u"a"_s, succeeding([&](Durability) { journal.add(u"a2"_s); }), Durability::handedOver);
        writer.discardWaiting();
        writer.write(u"b"_s, succeeding([&](Durability) { journal.add(u"b2"_s); }), Durability::handedOver);
        writer.write(u"a"_s, succeeding([&](Durability) { journal.add(u"a3"_s); }), Durability::handedOver);
    }
    const QStringList entries = journal.entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.begin() + 2), (QSet<QString>{u"a1"_s, u"b1"_s}));
    EXPECT_EQ(entries.mid(2), (QStringList{u"b2"_s, u"a3"_s}));
}

// A write that stands for several is made as durable as the most durable of them, so a change
// that must survive a power cut is not handed over because a later one replaced it; the next
// write of the file starts afresh.
TEST(CoalescingWriter, AWaitingWriteIsAsDurableAsTheMostDurableItStandsFor) {
    constexpr Durability handedOver = Durability::handedOver;
    constexpr Durability onDisk = Durability::onDisk;
    const auto nameOf = [](Durability durability) {
        return durability == onDisk ? u"on disk"_s : u"handed over"_s;
    };
    const struct Case {
        const char* name;
        QList<Durability> asked; // while the file's first write runs
        std::string written;     // the first write, the one standing for those asked, a later one
    } cases[] = {
        {"all handed over", {handedOver, handedOver}, "handed over, handed over, handed over"},
        {"a flushed one, then handed over",
         {onDisk, handedOver, handedOver},
         "handed over, on disk, handed over"},
        {"handed over, then a flushed one", {handedOver, onDisk}, "handed over, on disk, handed over"},
    };
    for (const Case& c : cases) {
        Journal journal;
        CoalescingWriter writer(10min);
        const auto record = [&](Durability durability) { journal.add(nameOf(durability)); };
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> started;
        writer.write(u"a"_s, succeeding([&](Durability durability) {
                         started.set_value();
                         released.wait();
                         record(durability);
                     }),
                     handedOver);
        started.get_future().wait();
        for (const Durability durability : c.asked)
            writer.write(u"a"_s, succeeding(record), durability);
        release.set_value();
        writer.flush();
        writer.write(u"a"_s, succeeding(record), handedOver);
        writer.flush();
        EXPECT_EQ(journal.entries().join(u", "_s).toStdString(), c.written) << c.name;
    }
}

namespace {

// Writes that fail while `refusing` holds, each attempt told in the journal with whether the
// last write of its file failed too.
class Attempts {
public:
    CoalescingWriter::Write write(const QString& name) {
        return [this, name](const CoalescingWriter::Attempt& attempt) {
            const bool refused = refusing;
            journal.add(name + (attempt.lastFailed ? u" after a failure"_s : QString()) +
                        (refused ? u": failed"_s : u": written"_s));
            return !refused;
        };
    }
    // The attempts once every write that may start now has run: two writes of files of their
    // own, the second asked for once the first has run, so after everything in flight before.
    QStringList settled(CoalescingWriter& writer) {
        for (int i = 0; i < 2; ++i) {
            std::promise<void> ran;
            writer.write(
                u"barrier "_s + QString::number(barriers_++),
                [&](const CoalescingWriter::Attempt&) {
                    ran.set_value();
                    return true;
                },
                Durability::onDisk);
            ran.get_future().wait();
        }
        return journal.entries();
    }

    Journal journal;
    std::atomic<bool> refusing = true;

private:
    int barriers_ = 0;
};

} // namespace

// A write that fails waits, and does not start again on its own: it goes with the next write
// asked for of its file, with writeSoon, once with each flush and once with the destruction.
// Each attempt tells whether the file's last write failed, so that a failure is reported once
// per failing stretch.
TEST(CoalescingWriter, AFailedWriteWaitsForTheNextWriteOfItsFileAFlushOrTheEnd) {
    Attempts attempts;
    {
        CoalescingWriter writer(0ms);
        writer.write(u"a"_s, attempts.write(u"a1"_s), Durability::onDisk);
        EXPECT_EQ(attempts.settled(writer), QStringList{u"a1: failed"_s}) << "tried again on its own";
        writer.write(u"a"_s, attempts.write(u"a2"_s), Durability::onDisk);
        attempts.settled(writer);
        writer.writeSoon(u"a"_s);
        attempts.settled(writer);
        writer.flush();
        attempts.refusing = false;
        writer.write(u"a"_s, attempts.write(u"a3"_s), Durability::onDisk);
        attempts.settled(writer);
        // A new stretch of failures is reported anew.
        attempts.refusing = true;
        writer.write(u"a"_s, attempts.write(u"a4"_s), Durability::onDisk);
        attempts.settled(writer);
        writer.write(u"b"_s, attempts.write(u"b1"_s), Durability::onDisk);
        attempts.settled(writer);
        attempts.refusing = false;
    }
    EXPECT_EQ(
        attempts.journal.entries(),
        (QStringList{u"a1: failed"_s, u"a2 after a failure: failed"_s, u"a2 after a failure: failed"_s,
                     u"a2 after a failure: failed"_s, u"a3 after a failure: written"_s, u"a4: failed"_s,
                     u"b1: failed"_s, u"a4 after a failure: written"_s, u"b1 after a failure: written"_s}));
}

// While a file's writes fail it is tried at most once per spacing, writeSoon or not; a flush
// and the end still try it once each, and a failed write that was discarded is not tried.
TEST(CoalescingWriter, WhileItFailsAFileIsTriedAtMostOncePerSpacing) {
    Attempts attempts;
    {
        CoalescingWriter writer(10min);
        writer.write(u"a"_s, attempts.write(u"a1"_s), Durability::onDisk);
        attempts.settled(writer);
        for (int i = 2; i <= 5; ++i) {
            writer.write(u"a"_s, attempts.write(u"a"_s + QString::number(i)), Durability::onDisk);
            writer.writeSoon(u"a"_s);
        }
        EXPECT_EQ(attempts.settled(writer), QStringList{u"a1: failed"_s});
        writer.flush();
        writer.write(u"b"_s, attempts.write(u"b1"_s), Durability::onDisk);
        attempts.settled(writer);
        writer.discardWaiting();
        writer.write(u"a"_s, attempts.write(u"a6"_s), Durability::onDisk);
        writer.writeSoon(u"a"_s);
        EXPECT_EQ(attempts.settled(writer).size(), 3);
    }
    EXPECT_EQ(attempts.journal.entries(), (QStringList{u"a1: failed"_s, u"a5 after a failure: failed"_s,
                                                       u"b1: failed"_s, u"a6 after a failure: failed"_s}));
}

// Given a retry period, a failed write starts again on its own a period after its attempt, as
// long as it fails and until it is written, the newest write of the file only; a write asked
// for while the file fails waits out the period too, not the longer spacing. The end tries it
// once more, not again.
TEST(CoalescingWriter, WithARetryPeriodAFailedWriteIsTriedAgainOnItsOwn) {
    Attempts attempts;
    const auto settledAfter = [&](CoalescingWriter& writer, qsizetype count) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (attempts.journal.entries().size() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return attempts.settled(writer);
    };
    QStringList whenEnded;
    {
        CoalescingWriter writer(10min, 300ms);
        writer.write(u"a"_s, attempts.write(u"a1"_s), Durability::onDisk);
        settledAfter(writer, 2);
        writer.write(u"a"_s, attempts.write(u"a2"_s), Durability::onDisk);
        EXPECT_EQ(attempts.settled(writer).size(), 2) << "the newer write waits out the period";
        attempts.refusing = false;
        EXPECT_EQ(settledAfter(writer, 3).size(), 3);
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(attempts.settled(writer).size(), 3) << "written: not tried again";
        attempts.refusing = true;
        writer.write(u"b"_s, attempts.write(u"b1"_s), Durability::onDisk);
        whenEnded = settledAfter(writer, 4);
    }
    const QStringList entries = attempts.journal.entries();
    EXPECT_EQ(entries.mid(0, 4), (QStringList{u"a1: failed"_s, u"a1 after a failure: failed"_s,
                                              u"a2 after a failure: written"_s, u"b1: failed"_s}));
    // Once at the end, besides any retry of its own before it.
    EXPECT_GT(entries.size(), whenEnded.size());
    EXPECT_EQ(entries.mid(4), QStringList(entries.size() - 4, u"b1 after a failure: failed"_s));
}
