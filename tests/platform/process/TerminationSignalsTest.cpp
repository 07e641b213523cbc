#include "platform/process/TerminationSignals.h"

#include "tests/support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <utility>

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

// Another one while the first is still being dealt with ends the process at once, with
// 128 + its number, whatever the two are.
TEST(TerminationSignalsDeathTest, SecondSignalEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, {SIGHUP, SIGINT}, {SIGINT, SIGTERM}}) {
        SCOPED_TRACE(first);
        SCOPED_TRACE(second);
        EXPECT_EXIT(
            {
                const process::TerminationSignals signals([] {});
                ::raise(first);
                ::raise(second);
            },
            testing::ExitedWithCode(128 + second), "");
    }
}
