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
    // The lines written so far, the capture going on.
    QStringList linesSoFar();

private:
    void collect();

    bool capturing_ = true;
    QString text_;
    QStringList lines_;
};

} // namespace velmor::test
