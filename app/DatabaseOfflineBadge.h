#pragma once

#include <QFrame>

namespace velmor {

class MacAppState;

// The header's word that the event database is out of reach: shown beside the sign-in
// state while MacAppState says so, gone once the database answers again. What the screens
// show meanwhile is what they last received, which its tooltip says.
class DatabaseOfflineBadge : public QFrame {
    Q_OBJECT
public:
    explicit DatabaseOfflineBadge(MacAppState& appState, QWidget* parent = nullptr);

private:
    void refresh();

    MacAppState& appState_;
};

} // namespace velmor
