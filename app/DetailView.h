#pragma once

#include "app/Alert.h"
#include "appstate/SidebarItem.h"
#include "backend/Event.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmor {

class MacAppState;
class AppleAuth;
class Screens;

// Everything right of the sidebar: the header with the title and the account control, the
// update strip, the screen of the current selection and the bottom strip. The screen is
// rebuilt whenever the selection changes, or the selected event's value does.
class DetailView : public QWidget {
    Q_OBJECT
public:
    DetailView(MacAppState& appState, AppleAuth& appleAuth, const Screens& screens,
               QWidget* parent = nullptr);

    // The screen now shown.
    QWidget* content() const { return content_; }
    const std::optional<QString>& signInError() const { return signInError_; }
    Alert* signInErrorAlert() const { return signInAlert_; }
    QToolButton* accountMenuButton() const { return accountMenu_; }
    QPushButton* signInButton() const { return signIn_; }
    QWidget* offlineBadge() const { return offlineBadge_; }

    void signIn();

private:
    // What the content shows; a new key means a new screen.
    struct ContentKey {
        std::optional<SidebarItem> selection;
        std::optional<Event> event;
        friend bool operator==(const ContentKey&, const ContentKey&) = default;
    };
    ContentKey currentKey() const;
    void refreshContent();
    void refreshAccount();
    QCoro::Task<void> runSignIn();
    void setSignInError(std::optional<QString> message);

    MacAppState& appState_;
    AppleAuth& appleAuth_;
    const Screens& screens_;
    QVBoxLayout* contentSlot_;
    QWidget* content_ = nullptr;
    std::optional<ContentKey> shownKey_;
    QWidget* offlineBadge_;
    QToolButton* accountMenu_;
    QPushButton* signIn_;
    std::optional<QString> signInError_;
    QPointer<Alert> signInAlert_;
};

} // namespace velmor
