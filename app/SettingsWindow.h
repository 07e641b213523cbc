#pragma once

#include <QWidget>

namespace velmor {

class Screens;

// The settings window: the preferences screen in a window of its own. Built on first use
// and kept; closing it (also with Ctrl+W or Escape) only hides it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(const Screens& screens, QWidget* parent = nullptr);

    // Shows the window in front, on the preferences' first page.
    void present();

private:
    const Screens& screens_;
    QWidget* content_ = nullptr;
};

} // namespace velmor
