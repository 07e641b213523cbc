#pragma once

#include <QList>
#include <QWindow>
#include <functional>

namespace velmor {

// The application's windows, in list order: what the platform's window list is on macOS.
// Injected so the activation logic can be run against any list (an empty one in tests).
using WindowList = std::function<QList<QWindow*>()>;

// Every top-level window of the application, of whatever kind, in creation order;
// menus, tooltips and other popups are not windows here.
WindowList applicationWindows();

// Makes a window visible, brings it in front of the others and asks for the keyboard focus.
void makeKeyAndOrderFront(QWindow* window);

// Activates the application: gives its active window (or `window`) the focus.
void activateApplication(QWindow* window);

} // namespace velmor
