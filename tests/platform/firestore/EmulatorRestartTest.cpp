#include "platform/firestore/Client.h"
#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/platform/firestore/SnapshotRecorder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <signal.h>

using namespace velmor::firestore;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

// A Firestore emulator of this test's own (never the shared stack's), in a process group
// of its own so that it can be killed and restarted.
class PrivateEmulator {
public:
    static constexpr const char* endpoint = "127.0.0.1:18185";

    ~PrivateEmulator() { kill(); }

    void start() {
        const QString rules = qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral("/work/main")) +
                              QStringLiteral("/devstack/firestore.rules");
        process_.setProgram(QStringLiteral("setsid"));
        process_.setArguments({QStringLiteral("gcloud"), QStringLiteral("emulators"),
                               QStringLiteral("firestore"), QStringLiteral("start"),
                               QStringLiteral("--host-port=") + QString::fromLatin1(endpoint),
                               QStringLiteral("--rules=") + rules});
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start();
        ASSERT_TRUE(process_.waitForStarted());
    }

    void kill() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

bool waitUntilServing(Client& client) {
    return spinUntil(
        [&] {
            auto result = get(client, "probe/p");
            return result.ok();
        },
        90s);
}

} // namespace

// An emulator killed and restarted under a listener: the listener hears no error and gets the new array.
TEST(FirestoreEmulatorRestart, ListenerSurvivesRestart) {
    PrivateEmulator emulator;
    emulator.start();
    const std::string project = freshProject();
    Client writer(emulatorSettings(project, std::string("owner"), PrivateEmulator::endpoint));
    ASSERT_TRUE(waitUntilServing(writer));
    ASSERT_TRUE(commit(writer, {Write::set("events/E/requests/a", {{"score", 1}})}));

    Client client(emulatorSettings(project, std::string("owner"), PrivateEmulator::endpoint));
    SnapshotRecorder recorder;
    auto registration =
        client.addSnapshotListener(Query("events/E/requests").orderBy("score"), recorder.callback());
    ASSERT_TRUE(spinUntil([&] { return recorder.received.size() == 1; }));
    EXPECT_EQ(ids(recorder.last()), (std::vector<std::string>{"a"}));

    emulator.kill();
    spinFor(3s);
    EXPECT_EQ(recorder.received.size(), 1u) << "a lost connection is not the listener's business";

    emulator.start();
    ASSERT_TRUE(waitUntilServing(writer));
    // The restarted emulator starts empty.
    ASSERT_TRUE(commit(writer, {Write::set("events/E/requests/b", {{"score", 2}})}));
    // A slow restart (a loaded machine) lets the listener's backoff grow: its next attempt can
    // then be up to 90 s away (60 s at most, plus half of it as jitter).
    ASSERT_TRUE(spinUntil(
        [&] {
            return recorder.received.back().ok() && ids(recorder.last()) == std::vector<std::string>{"b"};
        },
        120s));
    EXPECT_EQ(recorder.errors(), 0u);
}
