#include "tests/support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases (ctest's test discovery, run without the suites' environment)
    // needs no display, so it must not open a QApplication.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const velmor::test::TestHome home;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
