#pragma once

#include "tests/sources/support/QtPrinting.h"

#include <QString>
#include <QStringList>

namespace velmor::test {

// The diagnostic lines written while it is alive (standard output, captured).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture (once) and gives the lines written, in order.
    QStringList lines();

private:
    bool capturing_ = true;
    QStringList lines_;
};

} // namespace velmor::test
