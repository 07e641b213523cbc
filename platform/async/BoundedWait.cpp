#include "platform/async/BoundedWait.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace velmor {

namespace {

// Arguments, not captures: the frame keeps them, also after waitAtMost has returned.
QCoro::Task<void> completeThenQuit(QCoro::Task<void> task, std::shared_ptr<bool> done,
                                   QPointer<QEventLoop> loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        // Ended all the same; the task's own code reports its failures.
    }
    *done = true;
    if (loop)
        loop->quit();
}

} // namespace

bool waitAtMost(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    QEventLoop loop;
    auto done = std::make_shared<bool>(false);
    // Eager: it runs up to the task's first wait before this goes on.
    auto watching = completeThenQuit(std::move(task), done, QPointer<QEventLoop>(&loop));
    if (!*done) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *done;
}

} // namespace velmor
