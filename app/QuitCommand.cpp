#include "app/QuitCommand.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Ends the program: every window closes as the DJ would close it (a sheet first, so that its
// work ends as its cancel ends it), then the event loop ends, also where a window will not
// close (the first-run setup has no way out).
void quitProgram() {
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

} // namespace

QuitCommand::QuitCommand(QObject* parent) : QObject(parent), action_(new QAction(u"Quit"_s, this)) {
    // Ctrl+Q whatever the desktop's key scheme (some have no Quit key of their own).
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    action_->setShortcutContext(Qt::ApplicationShortcut);
    connect(action_, &QAction::triggered, this, [this] {
        action_->setEnabled(false);
        quitProgram();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { action_->setEnabled(false); });
    qApp->installEventFilter(this);
}

QuitCommand::~QuitCommand() {
    qApp->removeEventFilter(this);
}

bool QuitCommand::eventFilter(QObject* watched, QEvent* event) {
    // A key press only comes this far when no shortcut took it: here, in a window whose
    // sheet blocks the menu bar, or with the main window closed.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && action_->isEnabled() &&
        QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) == action_->shortcut()) {
        action_->trigger();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmor
