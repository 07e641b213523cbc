#pragma once

#include "app/MainWindowView.h"

#include <QMainWindow>

class QAction;

namespace velmor {

class SettingsWindow;

// The main window: the menu commands and the content, at least 900 × 600.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowView::Dependencies dependencies, QWidget* parent = nullptr);

    MainWindowView* view() const { return view_; }
    QAction* newEventAction() const { return newEvent_; }
    QAction* preferencesAction() const { return preferences_; }
    // File ▸ Quit.
    QAction* quitAction() const { return quit_; }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindowView* view_;
    QAction* newEvent_;
    QAction* preferences_;
    QAction* quit_;
};

} // namespace velmor
