#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

namespace velmor {

class MacAppState;
struct PreferencesEnvironment;

// The preferences screen, shown in the settings window and in the main window's detail
// area: a segmented picker of three tabs ("Music Library", "Account", "About") over the
// page of the selected tab. A page is built anew each time its tab is shown; the screen
// starts on the music-library page. Its panel is 750 by 650, centred in the space it is
// given (smaller only where the window leaves less).
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    PreferencesView(MacAppState& appState, PreferencesEnvironment& environment, QWidget* parent = nullptr);

    // The application state the screen was shown with.
    MacAppState& appState() const { return appState_; }
    int selectedTab() const { return selectedTab_; }
    // Any other number than 0, 1 and 2 shows an empty page.
    void setSelectedTab(int tab);
    // The page now shown (an empty widget for an unknown tab).
    QWidget* tabContent() const { return content_; }
    QAbstractButton* tabButton(int tab) const;
    QWidget* panel() const { return panel_; }

private:
    void showTab();

    MacAppState& appState_;
    PreferencesEnvironment& environment_;
    int selectedTab_ = 0;
    QWidget* panel_;
    QButtonGroup* tabs_;
    QVBoxLayout* slot_;
    QPointer<QWidget> content_;
};

} // namespace velmor
