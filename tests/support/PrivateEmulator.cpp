/*
 * Runs a Firestore emulator as a child process. start() launches it under setsid so that it leads
 * a new process group. waitUntilServing polls its HTTP root, and kill() signals the whole group so
 * the emulator's own children end with it.
 */
#include "tests/support/PrivateEmulator.h"

#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace velmor::test {

PrivateEmulator::PrivateEmulator(int portOffset)
    : port_(devstack::firestoreHost().section(u':', -1).toInt() + portOffset) {}

PrivateEmulator::~PrivateEmulator() {
    kill();
}

QString PrivateEmulator::endpoint() const {
    return u"127.0.0.1:"_s + QString::number(port_);
}

bool PrivateEmulator::start() {
    const QString rules = qEnvironmentVariable("VELMOR_SOURCE_DIR") + u"/devstack/firestore.rules"_s;
    process_.setProgram(u"setsid"_s);
    process_.setArguments({u"gcloud"_s, u"emulators"_s, u"firestore"_s, u"start"_s,
                           u"--host-port="_s + endpoint(), u"--rules="_s + rules});
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    return process_.waitForStarted();
}

bool PrivateEmulator::waitUntilServing(std::chrono::seconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // Polls every 200 ms. Any status but 200, including 0 for no answer, counts as not serving
    // yet.
    while (clock.elapsed() < std::chrono::milliseconds(timeout).count()) {
        if (httpCall("GET", QUrl(u"http://"_s + endpoint() + u'/')).status == 200)
            return true;
        QThread::msleep(200);
    }
    return false;
}

void PrivateEmulator::kill() {
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
}

} // namespace velmor::test
