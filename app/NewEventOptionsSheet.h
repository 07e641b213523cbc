#pragma once

#include <QDialog>
#include <QList>

namespace velmor {

class MacAppState;
class OptionButton;

// The sheet that asks how a new event is made. It never opens the next sheet itself: it
// closes and, 0.3 s later, sets the chosen way's flag on the application state, which the
// main window answers with the matching sheet.
class NewEventOptionsSheet : public QDialog {
    Q_OBJECT
public:
    enum class Choice { blankEvent, appleMusicPlaylist, spotifyPlaylist, m3u8File };

    explicit NewEventOptionsSheet(MacAppState& appState, QWidget* parent = nullptr);

    const QList<OptionButton*>& options() const { return options_; }
    QWidget* closeButton() const { return close_; }

    // The action of one choice: close now, set its flag 0.3 s later.
    void choose(Choice choice);

    // Sets the flag of a choice on the state.
    static void setFlag(MacAppState& appState, Choice choice);

private:
    MacAppState& appState_;
    QList<OptionButton*> options_;
    QWidget* close_;
};

} // namespace velmor
