#include "tests/support/WaitUntil.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace velmor::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

void pause(std::chrono::milliseconds duration) {
    // A loop of its own handles every event as it comes, also those posted from other
    // threads while it runs.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velmor::test
