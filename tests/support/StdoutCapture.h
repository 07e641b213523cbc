#pragma once

#include <QString>
#include <QTemporaryFile>

namespace velmor::test {

// Everything written to standard output while it lives (the program's log lines), kept in
// a file of its own so it can be read while the capture goes on.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // What was written so far; the capture goes on.
    QString peek();
    // What was written; ends the capture (later calls return the same text).
    QString text();

private:
    void release();

    QTemporaryFile file_;
    int saved_ = -1;
    QString captured_;
};

} // namespace velmor::test
