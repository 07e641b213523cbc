/*
 * Runs every gtest case under a QCoreApplication, with HOME and the XDG folders redirected first.
 */
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const velmor::test::TestHome home;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
