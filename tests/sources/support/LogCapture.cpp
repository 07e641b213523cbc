/*
 * Captures standard output from construction through googletest's capture and keeps the text as
 * non-empty lines. linesSoFar reads the text and restarts the capture, lines reads it and stops
 * the capture, and the destructor stops it through lines.
 */
#include "tests/sources/support/LogCapture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace velmor::test {

LogCapture::LogCapture() {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture() {
    lines();
}

void LogCapture::collect() {
    std::fflush(stdout);
    text_ += QString::fromStdString(testing::internal::GetCapturedStdout());
    lines_ = text_.split(u'\n', Qt::SkipEmptyParts);
}

QStringList LogCapture::lines() {
    if (capturing_) {
        collect();
        capturing_ = false;
    }
    return lines_;
}

QStringList LogCapture::linesSoFar() {
    if (capturing_) {
        collect();
        testing::internal::CaptureStdout();
    }
    return lines_;
}

} // namespace velmor::test
