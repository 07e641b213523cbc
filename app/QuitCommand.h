#pragma once

#include <QObject>

class QAction;

namespace velmor {

// File ▸ Quit, one action for every window of the program. Its shortcut reaches it from the
// main window, from the settings window and from any sheet in front of either: the action
// lives in the main window's menu bar, which a sheet of that window blocks, so the key is also
// taken wherever the action's own shortcut does not reach. A termination signal triggers it
// too. One quit at a time: from the first one, and from the end of the event loop however it
// was asked to end, the action stays disabled, so that a second Ctrl+Q or signal while the
// program ends (a window that stays open, such as the first-run setup, still takes keys) cannot
// cut short the last waits after the loop (a sign-in on its way to the keychain).
class QuitCommand : public QObject {
    Q_OBJECT
public:
    explicit QuitCommand(QObject* parent = nullptr);
    ~QuitCommand() override;

    QAction* action() const { return action_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* action_;
};

} // namespace velmor
