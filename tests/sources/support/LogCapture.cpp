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

QStringList LogCapture::lines() {
    if (capturing_) {
        std::fflush(stdout);
        const QString text = QString::fromStdString(testing::internal::GetCapturedStdout());
        lines_ = text.split(u'\n', Qt::SkipEmptyParts);
        capturing_ = false;
    }
    return lines_;
}

} // namespace velmor::test
