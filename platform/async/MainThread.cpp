/*
 * Queues work on the application object through a queued invocation. Without an application object
 * the work is dropped.
 */
#include "platform/async/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velmor {

void postToMainThread(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace velmor
