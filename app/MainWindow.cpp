/*
 * Sets up the main window around a MainWindowView built from the given dependencies, with File and
 * Edit menus whose commands only raise flags on the application state. Closing emits closed, but
 * only when the close was accepted.
 */
#include "app/MainWindow.h"

#include "app/QuitCommand.h"
#include "appstate/MacAppState.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace velmor {

MainWindow::MainWindow(MainWindowView::Dependencies dependencies, QWidget* parent) : QMainWindow(parent) {
    // The state's address is taken before the dependencies are moved into the view, for the menu
    // lambdas below.
    MacAppState* state = &dependencies.appState;
    setWindowTitle(u"Velmor DJ Host"_s);
    setMinimumSize(900, 600);
    view_ = new MainWindowView(std::move(dependencies), this);
    setCentralWidget(view_);

    // Each command only ever sets its flag to true; the screens answer the flag.
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    newEvent_ = file->addAction(u"New Event"_s);
    newEvent_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Application-wide, so Ctrl+N works while another window of the program has focus.
    newEvent_->setShortcutContext(Qt::ApplicationShortcut);
    connect(newEvent_, &QAction::triggered, state, [state] { state->setShowCreateEvent(true); });
    file->addSeparator();
    // The quit command is a child of this window, so its action lives as long as the window does.
    quit_ = (new QuitCommand(this))->action();
    file->addAction(quit_);

    QMenu* edit = menuBar()->addMenu(u"&Edit"_s);
    preferences_ = edit->addAction(u"Preferences..."_s);
    preferences_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences_->setShortcutContext(Qt::ApplicationShortcut);
    connect(preferences_, &QAction::triggered, state, [state] { state->setShowPreferences(true); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed();
    }
}

} // namespace velmor
