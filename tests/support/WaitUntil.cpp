#include "tests/support/WaitUntil.h"

#include <QTest>

namespace velmor::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

} // namespace velmor::test
