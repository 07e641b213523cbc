#pragma once

#include "appstate/SidebarItem.h"

#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace velmor {

class MacAppState;
class AppleAuth;
namespace style {
class Spinner;
}

// The navigation list: the DJ's events, the chart entries and "Settings". Choosing an
// entry writes the application state's selection; the entry equal to the selection is
// drawn selected, whoever changed it.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(MacAppState& appState, AppleAuth& appleAuth, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* newEventButton() const { return newEvent_; }
    style::Spinner* progressIndicator() const { return spinner_; }
    // The line under "All Events" while the database refuses the events' listen; none otherwise.
    QLabel* notLoadedLine() const { return notLoadedLine_; }
    // The selection value of a row; none for headers and the button row.
    static std::optional<SidebarItem> itemValue(const QListWidgetItem* item);

private:
    void rebuild();
    void showSelection();
    void addHeader(const QString& title, const QFont& font);
    void addNotLoadedLine();

    MacAppState& appState_;
    AppleAuth& appleAuth_;
    QListWidget* list_;
    QPushButton* newEvent_ = nullptr;
    QLabel* notLoadedLine_ = nullptr;
    style::Spinner* spinner_;
    bool updatingSelection_ = false;
};

} // namespace velmor
