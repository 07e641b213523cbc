#include "platform/process/TerminationSignals.h"

#include "tests/support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

// The first termination signal reaches the callback once, later, from the event loop (not
// from the handler), and the process lives on; the handlers it replaced come back after it.
TEST(TerminationSignals, FirstSignalCallsBackFromTheEventLoop) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        struct sigaction before {};
        ASSERT_EQ(sigaction(number, nullptr, &before), 0);
        {
            int calls = 0;
            const process::TerminationSignals signals([&calls] { ++calls; });
            ASSERT_TRUE(signals.isInstalled());
            ASSERT_EQ(::raise(number), 0);
            EXPECT_EQ(calls, 0) << "not from the handler";
            EXPECT_TRUE(waitUntil([&calls] { return calls > 0; }));
            EXPECT_EQ(calls, 1);
        }
        struct sigaction after {};
        ASSERT_EQ(sigaction(number, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A different one while the first is still being dealt with is part of the same quit: no
// second call, and the process lives on.
TEST(TerminationSignals, OtherSignalsJoinTheFirstOnesQuit) {
    int calls = 0;
    const process::TerminationSignals signals([&calls] { ++calls; });
    ASSERT_TRUE(signals.isInstalled());
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ASSERT_EQ(::raise(number), 0);
    EXPECT_TRUE(waitUntil([&calls] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

// The same one again ends the process at once, with 128 + its number, also after others.
TEST(TerminationSignalsDeathTest, SameSignalAgainEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int handled[] = {SIGTERM, SIGINT, SIGHUP};
    for (const int number : handled) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(
            {
                const process::TerminationSignals signals([] {});
                for (const int other : handled)
                    ::raise(other);
                ::raise(number);
            },
            testing::ExitedWithCode(128 + number), "");
    }
}
