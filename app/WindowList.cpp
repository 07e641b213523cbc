/*
 * Lists the application's normal, dialog and sheet top-level windows, and raises or activates one
 * window.
 */
#include "app/WindowList.h"

#include <QGuiApplication>

namespace velmor {

WindowList applicationWindows() {
    return [] {
        QList<QWindow*> windows;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            const Qt::WindowType type = window->type();
            // Only these three window types are kept; popup, tooltip and other types are left out.
            if (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) {
                windows.append(window);
            }
        }
        return windows;
    };
}

void makeKeyAndOrderFront(QWindow* window) {
    if (window->visibility() == QWindow::Hidden) {
        window->show();
    }
    window->raise();
    window->requestActivate();
}

void activateApplication(QWindow* window) {
    // The focused window wins over the argument; with neither present nothing is activated.
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window;
    if (target) {
        target->requestActivate();
    }
}

} // namespace velmor
