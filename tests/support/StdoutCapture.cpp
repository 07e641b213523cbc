/*
 * Redirects file descriptor 1 into a temporary file. peek rereads that file through a handle of
 * its own, and text stores the reading once before release puts the saved descriptor back. If the
 * file cannot open, saved_ stays -1 and nothing is captured.
 */
#include "tests/support/StdoutCapture.h"

#include <cstdio>
#include <unistd.h>

namespace velmor::test {

StdoutCapture::StdoutCapture() {
    if (!file_.open())
        return;
    // Flushing stdio first sends output buffered before the capture to the old target, not the
    // file.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(file_.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    release();
}

QString StdoutCapture::peek() {
    if (saved_ < 0)
        return captured_;
    std::fflush(stdout);
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(reader.readAll());
}

QString StdoutCapture::text() {
    if (saved_ >= 0) {
        captured_ = peek();
        release();
    }
    return captured_;
}

void StdoutCapture::release() {
    if (saved_ < 0)
        return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
}

} // namespace velmor::test
