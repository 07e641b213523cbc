#pragma once

#include <QProcess>
#include <QString>
#include <chrono>

namespace velmor::test {

// A Firestore emulator of one test's own (never the shared stack's), with the tree's rules,
// in a process group of its own so that it can be killed and started again on its port:
// the stack's Firestore port plus the given offset, so that test runs on other port bases
// do not meet.
class PrivateEmulator {
public:
    explicit PrivateEmulator(int portOffset);
    ~PrivateEmulator(); // kills it
    PrivateEmulator(const PrivateEmulator&) = delete;
    PrivateEmulator& operator=(const PrivateEmulator&) = delete;

    // "127.0.0.1:<port>"
    QString endpoint() const;
    // Starts it (empty) and returns at once; false when the process does not start.
    bool start();
    // Waits until it answers HTTP; false on time-out.
    bool waitUntilServing(std::chrono::seconds timeout = std::chrono::seconds(90));
    // Kills the whole process group at once, as a crash or a pulled cable would end it.
    void kill();

private:
    int port_;
    QProcess process_;
};

} // namespace velmor::test
